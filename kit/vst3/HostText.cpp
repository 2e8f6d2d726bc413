/*
 * Host text is decoded here by hand, one code point at a time and without the SDK, while text
 * going to the host passes through the SDK's String inside WithSdkText and so under the shared
 * mutex.
 */
#include "kit/vst3/HostText.h"

#include "base/source/fstring.h"

using namespace Steinberg;

namespace {

void AppendUtf8(std::string& out, char32_t c)
{
  if (c < 0x80)
    out += static_cast<char>(c);
  else if (c < 0x800)
  {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000)
  {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u < 0xE000; }

}  // namespace

std::string HostTextToUtf8(const Vst::TChar* text, size_t maxUnits)
{
  std::string out;
  if (!text)
    return out;
  for (size_t i = 0; i < maxUnits && text[i]; ++i)
  {
    const char16_t u = static_cast<char16_t>(text[i]);
    // The bound is tested before the look-ahead, so a high surrogate in the last permitted unit
    // counts as unpaired.
    if (IsHighSurrogate(u) && i + 1 < maxUnits && IsLowSurrogate(static_cast<char16_t>(text[i + 1])))
    {
      // Advancing i consumes both halves: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      const char16_t low = static_cast<char16_t>(text[++i]);
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
    }
    else if (IsHighSurrogate(u) || IsLowSurrogate(u))
      AppendUtf8(out, 0xFFFD);
    else
      AppendUtf8(out, u);
  }
  return out;
}

std::mutex& SdkTextMutex()
{
  static std::mutex mutex;
  return mutex;
}

void CopyToString128(const char* utf8, Vst::String128 dest)
{
  if (!dest)
    return;
  // Cleared first because a failed conversion is not reported; the limit of 127 leaves room for
  // the terminator.
  dest[0] = 0;
  WithSdkText([&] { String(utf8 ? utf8 : "", kCP_Utf8).copyTo16(dest, 0, 127); });
}
