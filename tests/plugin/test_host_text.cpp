// The host's UTF-16 text as the module reads it, converted without the SDK's shared converter.
#include "kit/vst3/HostText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Runs one table of UTF-16 inputs through HostTextToUtf8 and compares the resulting bytes. A
// surrogate without its partner becomes U+FFFD (EF BF BD), and reading ends at the first zero unit
// or at the limit, whichever comes first.
TEST(HostText, Utf16ToUtf8)
{
  const struct Case
  {
    const char* name;
    std::u16string text;
    // Counts UTF-16 units, not characters: with 2, "a" and only the high half of U+1F3B8 are read.
    size_t maxUnits;
    std::string utf8;
  } cases[] = {
    {"ascii", u"Host 1.0", SIZE_MAX, "Host 1.0"},
    {"two and three bytes", u"H\u00f6st \u20ac", SIZE_MAX, "H\xc3\xb6st \xe2\x82\xac"},
    {"surrogate pair", u"\U0001F3B8!", SIZE_MAX, "\xf0\x9f\x8e\xb8!"},
    {"lone high surrogate", u"a\xD800" u"b", SIZE_MAX, "a\xef\xbf\xbd" "b"},
    {"lone low surrogate", u"\xDC00", SIZE_MAX, "\xef\xbf\xbd"},
    {"high surrogate at the end", u"a\xD800", SIZE_MAX, "a\xef\xbf\xbd"},
    {"stops at the zero", std::u16string(u"ab\0cd", 5), SIZE_MAX, "ab"},
    {"stops at the limit", u"abcdef", 3, "abc"},
    {"a pair cut by the limit", u"a\U0001F3B8", 2, "a\xef\xbf\xbd"},
    {"empty", u"", SIZE_MAX, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostTextToUtf8(c.text.c_str(), c.maxUnits), c.utf8) << c.name;
  EXPECT_EQ(HostTextToUtf8(nullptr), "");
}

}  // namespace
