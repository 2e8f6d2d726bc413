#pragma once
// Text between the host's UTF-16 and the module's UTF-8.
//
// On Linux the SDK converts through one converter object per source file, shared by every
// instance of the module and unsafe to use from two threads at once; it also throws on a lone
// surrogate. Hosts may set up and query instances on several threads, so the module converts the
// host's text itself and reaches the SDK's converters only while holding their lock.
#include "pluginterfaces/vst/vsttypes.h"

#include <cstddef>
#include <mutex>
#include <string>

// The host's zero-terminated text, at most maxUnits units of it, as UTF-8. A surrogate without its
// partner becomes U+FFFD.
std::string HostTextToUtf8(const Steinberg::Vst::TChar* text, size_t maxUnits = static_cast<size_t>(-1));

// UTF-8 text of the module into a host string: at most 127 characters and the terminating zero;
// empty if the SDK cannot convert it.
void CopyToString128(const char* utf8, Steinberg::Vst::String128 dest);

std::mutex& SdkTextMutex();

// Runs f, which may convert text inside the SDK, under the converters' lock. False if the SDK threw
// (text it cannot convert).
template <class F>
bool WithSdkText(F&& f)
{
  try
  {
    std::lock_guard<std::mutex> lock(SdkTextMutex());
    f();
    return true;
  }
  catch (...)
  {
    return false;
  }
}
