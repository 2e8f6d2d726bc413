/*
 * Gives a host-level test a running plug-in, a repeatable input signal, and ways to compare audio
 * and read saved state. A test builds an Instance, drives it through operator->, and checks the
 * output with SameSamples. That comparison works on doubles, so float output passes through Widen
 * first. State bytes are turned into a Record to look at single values.
 */
#pragma once
// Shared pieces of the host-level tests: a started instance, test signals, state records.
#include "tests/host/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hosttest {

using Buffers = std::vector<std::vector<double>>;
using Buffers32 = std::vector<std::vector<float>>;

constexpr double kRate = 48000.0;
constexpr Steinberg::int32 kMaxBlock = 512;
constexpr Steinberg::Vst::ParamID kBypassId = 0x62706173;  // 'bpas'
constexpr Steinberg::Vst::ParamID kPresetId = 0x70727374;  // 'prst'

// The module, its factory and one instance, initialised and started as a host would.
struct Instance
{
  explicit Instance(Steinberg::int32 sampleSize = Steinberg::Vst::kSample64, bool start = true)
  {
    // EXPECT does not end the constructor, so a failed load leaves plugin null, Start is skipped
    // and operator-> returns null.
    EXPECT_TRUE(session.Ok()) << session.Error();
    plugin = session.NewPlugin();
    EXPECT_TRUE(plugin) << session.Error();
    if (plugin && start)
    {
      EXPECT_EQ(plugin->Start(kRate, kMaxBlock, sampleSize), Steinberg::kResultOk);
    }
  }
  testhost::Plugin* operator->() { return plugin.get(); }
  // Declared before plugin and so destroyed after it: the instance goes while its session still
  // exists.
  testhost::Session session;
  std::unique_ptr<testhost::Plugin> plugin;
};

// A deterministic stereo test signal: two tones and a little noise, loud enough to saturate.
inline Buffers Signal(size_t frames, size_t channels = 2)
{
  Buffers b(channels, std::vector<double>(frames));
  uint32_t seed = 12345;
  for (size_t i = 0; i < frames; ++i)
    for (size_t c = 0; c < channels; ++c)
    {
      // One draw per frame and channel, so a shorter signal is a prefix of a longer one with the
      // same channel count.
      seed = seed * 1664525u + 1013904223u;
      // seed >> 8 leaves 24 bits, so the quotient lies in [0, 1) and the noise in [-0.05, 0.05).
      double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.1;
      b[c][i] = 0.6 * std::sin(0.013 * static_cast<double>(i) * static_cast<double>(c + 1)) +
                0.3 * std::sin(0.31 * static_cast<double>(i)) + noise;
    }
  return b;
}

inline Buffers Filled(size_t channels, size_t frames, double value)
{
  return Buffers(channels, std::vector<double>(frames, value));
}

// Bit-for-bit comparison with the first mismatches printed in full precision.
inline ::testing::AssertionResult SameSamples(const std::vector<double>& actual, const std::vector<double>& expected)
{
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " vs " << expected.size();
  int shown = 0;
  size_t bad = 0;
  std::string text;
  for (size_t i = 0; i < actual.size(); ++i)
  {
    // 0.0 and -0.0 count as equal, and a NaN matches a NaN.
    bool same = actual[i] == expected[i] || (std::isnan(actual[i]) && std::isnan(expected[i]));
    if (same)
      continue;
    ++bad;
    if (shown++ < 5)
    {
      char line[128];
      std::snprintf(line, sizeof(line), "\n  [%zu] %.17g != %.17g", i, actual[i], expected[i]);
      text += line;
    }
  }
  if (bad == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad << " samples differ:" << text;
}

inline std::vector<double> Widen(const std::vector<float>& v) { return std::vector<double>(v.begin(), v.end()); }

// The 44-byte record.
struct Record
{
  double values[5] = {0, 0, 0, 0, 0};
  Steinberg::int32 hostBypass = 0;

  std::vector<uint8_t> Bytes() const
  {
    std::vector<uint8_t> b(44);
    // Copied field by field, since padding can make the struct longer than 44 bytes.
    std::memcpy(b.data(), values, 40);
    std::memcpy(b.data() + 40, &hostBypass, 4);
    return b;
  }
  static Record From(const std::vector<uint8_t>& b)
  {
    // Short input keeps the zeros: 40 to 43 bytes fill values but leave hostBypass at 0.
    Record r;
    if (b.size() >= 40)
      std::memcpy(r.values, b.data(), 40);
    if (b.size() >= 44)
      std::memcpy(&r.hostBypass, b.data() + 40, 4);
    return r;
  }
};

}  // namespace hosttest
