// The processing chain, driven through IPlugBase as the kit drives it. Most checks compare two
// runs bit for bit: the fast chain against the plain one, one block split against another, a
// stream with a fault against the same stream without it.
#include "tests/plugin/WexanProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMakeUp = 1.5488166189124815;

struct Stereo
{
  std::vector<double> l, r;
  explicit Stereo(size_t n = 0) : l(n), r(n) {}
  size_t size() const { return l.size(); }
};

Stereo Noise(size_t n, uint64_t seed, double level = 0.8)
{
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(-level, level);
  Stereo s(n);
  for (size_t i = 0; i < n; ++i)
  {
    s.l[i] = d(rng);
    s.r[i] = d(rng);
  }
  return s;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

::testing::AssertionResult SameStreams(const Stereo& a, const Stereo& b)
{
  for (int ch = 0; ch < 2; ++ch)
  {
    const auto& x = ch ? a.r : a.l;
    const auto& y = ch ? b.r : b.l;
    if (x.size() != y.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (size_t i = 0; i < x.size(); ++i)
      if (std::memcmp(&x[i], &y[i], sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "channel " << ch << " frame " << i << ": "
                                             << ::testing::PrintToString(x[i]) << " vs " << ::testing::PrintToString(y[i]);
  }
  return ::testing::AssertionSuccess();
}

enum class Path { kFast, kReference };

void Process(Wexan& w, Path path, double* inL, double* inR, double* outL, double* outR, int n)
{
  double* in[2] = {inL, inR};
  double* out[2] = {outL, outR};
  if (path == Path::kFast)
    w.ProcessDoubleReplacing(in, out, n);
  else
    w.ProcessDoubleReplacingReference(in, out, n);
}

// Processes `in` in blocks of the given sizes (repeated as needed); before block b, hook(b) may
// change parameters or the rate as the kit would between blocks.
Stereo RunStream(Wexan& w, Path path, Stereo in, const std::vector<int>& sizes,
           const std::function<void(int)>& hook = nullptr)
{
  Stereo out(in.size());
  size_t at = 0;
  for (int b = 0; at < in.size(); ++b)
  {
    if (hook) hook(b);
    const int n = static_cast<int>(std::min<size_t>(sizes[b % sizes.size()], in.size() - at));
    Process(w, path, &in.l[at], &in.r[at], &out.l[at], &out.r[at], n);
    at += static_cast<size_t>(n > 0 ? n : 0);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------

// Random sessions: blocks of random sizes (empty ones included), parameter changes before
// blocks (normalised values, raw values such as a restore gives, NaN among them), Bypass
// flips, rate changes, and a few non-finite input samples.
void CheckFastMatchesReference(const std::vector<double>& rates, uint64_t seed)
{
  std::mt19937_64 rng(seed);
  const size_t total = 120000;
  Stereo in = Noise(total, seed + 1, 1.5);
  for (int k = 0; k < 6; ++k)
  {
    const double faults[] = {kNaN, HUGE_VAL, -HUGE_VAL};
    (k % 2 ? in.r : in.l)[rng() % total] = faults[k % 3];
  }
  std::vector<int> sizes;
  for (int i = 0; i < 400; ++i) sizes.push_back(static_cast<int>(rng() % 700));
  sizes[3] = 0;

  struct Change
  {
    int block, idx, kind;
    double value;
  };
  std::vector<Change> changes;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int b = 0; b < 400; ++b)
  {
    const int n = static_cast<int>(rng() % 3);
    for (int c = 0; c < n; ++c)
    {
      const int idx = static_cast<int>(rng() % kNumParams);
      const int kind = static_cast<int>(rng() % 10);  // 0: NaN value, 1: rate change, else normalised
      changes.push_back({b, idx, kind, unit(rng)});
    }
  }
  auto hookFor = [&](Wexan& w) {
    return [&changes, &rates, &w](int b) {
      for (const Change& c : changes)
        if (c.block == b)
        {
          if (c.kind == 0)
            WexanProbe::SetValue(w, c.idx, kNaN);
          else if (c.kind == 1)
            WexanProbe::SetSampleRate(w, rates[static_cast<size_t>(c.value * rates.size()) % rates.size()]);
          else
            WexanProbe::SetNormalized(w, c.idx, c.value);
        }
    };
  };

  auto fast = WexanProbe::Make(rates[0]);
  auto ref = WexanProbe::Make(rates[0]);
  const Stereo a = RunStream(*fast, Path::kFast, in, sizes, hookFor(*fast));
  const Stereo b = RunStream(*ref, Path::kReference, in, sizes, hookFor(*ref));
  EXPECT_TRUE(SameStreams(a, b));
  EXPECT_EQ(WexanProbe::ChainState(*fast), WexanProbe::ChainState(*ref));
}

TEST(Chain, FastMatchesReferenceAt44100) { CheckFastMatchesReference({44100.0}, 11); }
TEST(Chain, FastMatchesReferenceAt48000) { CheckFastMatchesReference({48000.0}, 12); }
TEST(Chain, FastMatchesReferenceAt96000) { CheckFastMatchesReference({96000.0}, 13); }
TEST(Chain, FastMatchesReferenceAcrossRateChanges) { CheckFastMatchesReference({44100.0, 48000.0, 96000.0}, 14); }

// Long stretches of held settings, where the fast chain stops re-evaluating what cannot change:
// settled glides, coefficients from the same settings, the smoothers' coefficients of a rate it
// has met before. Along the way: Bypass while everything stands still, samples that are not
// finite inside a held stretch (a rebuilt network must get its coefficients back), High below 0
// and back to 0 at 48 kHz, which leaves the high-cut smoother on a subnormal number for good,
// and rate changes back and forth with the settings held. Every block size gives the plain
// chain's bits and state.
class HeldSettings : public ::testing::TestWithParam<int>
{
};

struct Event
{
  size_t at;  // applied before the first block that starts at or after this frame
  std::function<void(Wexan&)> apply;
};

Stereo RunSession(Wexan& w, Path path, Stereo in, int blockSize, const std::vector<Event>& events,
                  const std::function<void(Wexan&, size_t)>& check = nullptr)
{
  Stereo out(in.size());
  size_t next = 0;
  for (size_t at = 0; at < in.size();)
  {
    for (; next < events.size() && events[next].at <= at; ++next)
    {
      if (check) check(w, at);
      events[next].apply(w);
    }
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), in.size() - at));
    Process(w, path, &in.l[at], &in.r[at], &out.l[at], &out.r[at], n);
    at += static_cast<size_t>(n);
  }
  return out;
}

TEST_P(HeldSettings, FastMatchesReference)
{
  const int blockSize = GetParam();
  auto set = [](int idx, double normalized) {
    return [idx, normalized](Wexan& w) { WexanProbe::SetNormalized(w, idx, normalized); };
  };
  auto rate = [](double fs) { return [fs](Wexan& w) { WexanProbe::SetSampleRate(w, fs); }; };
  const size_t subnormalFrom = 95000, subnormalTo = 400000;
  const std::vector<Event> events = {
      {0, set(kGain, 0.7)},           {0, set(kLow, 0.8)},
      {0, set(kHigh, 0.2)},           {0, set(kOutput, 0.6)},  // High below 0
      {40000, set(kBypass, 1.0)},     {43000, set(kBypass, 0.0)},
      {50000, rate(8000.0)},          {56000, rate(48000.0)},   // and back, all held
      {62000, rate(44100.0)},         {64000, rate(48000.0)},
      {70000, set(kLow, 0.3)},        {subnormalFrom, set(kHigh, 0.5)},  // High back to 0
      {subnormalTo, rate(96000.0)},   {410000, rate(48000.0)},
      {420000, set(kOutput, 0.55)},
  };
  Stereo in = Noise(440000, 18, 0.9);
  // Inside held stretches, from a frame that starts a block of every size on: at the last frame
  // of a chunk or of a block, at the first, anywhere.
  for (size_t base : {3 * 12288, 7 * 12288})
    for (size_t at : {base + 30, base + 31, base + 32, base + 517, base + 4095, base + 4096})
    {
      in.l[at] = kNaN;
      in.r[at + 2] = kNaN;
    }
  in.r[405000] = kNaN;

  double highCutAtRest = 0.0;
  auto fast = WexanProbe::Make(48000.0);
  auto ref = WexanProbe::Make(48000.0);
  const Stereo a = RunSession(*fast, Path::kFast, in, blockSize, events, [&](Wexan& w, size_t at) {
    if (at >= subnormalTo && highCutAtRest == 0.0) highCutAtRest = WexanProbe::Smoothers(w)[3]->mSmoothed;
  });
  const Stereo b = RunSession(*ref, Path::kReference, in, blockSize, events);
  EXPECT_TRUE(SameStreams(a, b));
  EXPECT_EQ(WexanProbe::ChainState(*fast), WexanProbe::ChainState(*ref));
  // The session did reach the subnormal standstill at 48 kHz.
  EXPECT_EQ(std::fpclassify(highCutAtRest), FP_SUBNORMAL);
  EXPECT_NEAR(highCutAtRest, 1.887e-321, 1e-323) << highCutAtRest;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, HeldSettings, ::testing::Values(1, 2, 3, 16, 4096));

TEST(Chain, AnyBlockSplitGivesTheSameOutput)
{
  const Stereo in = Noise(20000, 3);
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto whole = WexanProbe::Make(48000.0);
    WexanProbe::SetNormalized(*whole, kHigh, 0.9);  // glides throughout
    const Stereo want = RunStream(*whole, path, in, {20000});
    const std::vector<std::vector<int>> splits = {{1}, {7}, {31, 32, 33}, {512}, {0, 1000, 0, 4097}, {5000, 1}};
    for (const auto& sizes : splits)
    {
      auto w = WexanProbe::Make(48000.0);
      WexanProbe::SetNormalized(*w, kHigh, 0.9);
      EXPECT_TRUE(SameStreams(RunStream(*w, path, in, sizes), want)) << "first size " << sizes[0];
      EXPECT_EQ(WexanProbe::ChainState(*w), WexanProbe::ChainState(*whole));
    }
  }
}

TEST(Chain, InPlaceEqualsSeparateArrays)
{
  const Stereo in = Noise(5000, 4);
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto separate = WexanProbe::Make();
    auto inPlace = WexanProbe::Make();
    WexanProbe::SetNormalized(*separate, kLow, 0.1);
    WexanProbe::SetNormalized(*inPlace, kLow, 0.1);
    const Stereo want = RunStream(*separate, path, in, {100, 333});
    Stereo buf = in;
    for (size_t at = 0; at < buf.size(); at += 333)
    {
      const int n = static_cast<int>(std::min<size_t>(333, buf.size() - at));
      Process(*inPlace, path, &buf.l[at], &buf.r[at], &buf.l[at], &buf.r[at], n);
    }
    // A different split on purpose: in place must not depend on it either.
    EXPECT_TRUE(SameStreams(buf, want));
  }
}

TEST(Chain, EmptyBlockWritesNothingAndOnlySetsTheSmoothingCoefficients)
{
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto w = WexanProbe::Make(44100.0);
    Stereo in = Noise(300, 5);
    RunStream(*w, path, in, {300});
    const auto at44100 = WexanProbe::ChainState(*w);
    WexanProbe::SetSampleRate(*w, 48000.0);
    double l = 7.0, r = 7.0;
    for (int n : {0, -1, -1000})
    {
      Process(*w, path, &l, &r, &l, &r, n);
      EXPECT_EQ(l, 7.0);
      EXPECT_EQ(r, 7.0);
    }
    for (const Smooth* s : WexanProbe::Smoothers(*w))
    {
      EXPECT_EQ(s->mFbCoef, 0.9986918594237979);
      EXPECT_EQ(s->mInCoef, 0.0013081405762020992);
    }
    // Back at the first rate, an empty block gives the first state again: nothing else moved.
    WexanProbe::SetSampleRate(*w, 44100.0);
    Process(*w, path, &l, &r, &l, &r, 0);
    EXPECT_EQ(WexanProbe::ChainState(*w), at44100);
    // Missing channel arrays are ignored.
    double* none[2] = {nullptr, nullptr};
    w->ProcessDoubleReplacing(none, none, 10);
    w->ProcessDoubleReplacingReference(nullptr, nullptr, 10);
  }
}

TEST(Chain, BypassCopiesTheInputBitForBitWhileTheRestGoesOn)
{
  Stereo in = Noise(2000, 6);
  const uint64_t payloads[] = {0x7FF8000000000001ull, 0x7FF0000000000001ull /* signalling */, 0xFFF8DEADBEEF0000ull,
                               0x8000000000000000ull /* -0 */, 0x0000000000000001ull /* subnormal */,
                               0x7FF0000000000000ull /* inf */};
  for (size_t k = 0; k < sizeof payloads / sizeof payloads[0]; ++k)
  {
    std::memcpy(&in.l[100 + 7 * k], &payloads[k], 8);
    std::memcpy(&in.r[300 + 5 * k], &payloads[k], 8);
  }
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto w = WexanProbe::Make();
    RunStream(*w, path, Noise(1000, 7), {1000});
    WexanProbe::SetNormalized(*w, kBypass, 1.0);
    WexanProbe::SetNormalized(*w, kGain, 0.9);
    const Smooth output = WexanProbe::OutputSmoother(*w);
    const Smooth gain = WexanProbe::GainSmoother(*w);
    const PM10k high = WexanProbe::High(*w, 0);
    const Stereo out = RunStream(*w, path, in, {256});
    EXPECT_TRUE(SameStreams(out, in));
    EXPECT_EQ(WexanProbe::OutputSmoother(*w).mSmoothed, output.mSmoothed);
    EXPECT_NE(WexanProbe::GainSmoother(*w).mSmoothed, gain.mSmoothed);
    EXPECT_NE(WexanProbe::High(*w, 0).y1, high.y1);

    // Back to processing: the output gain continues from where the bypass found it.
    WexanProbe::SetNormalized(*w, kBypass, 0.0);
    double l = 0.25, r = 0.25, outL, outR;
    Process(*w, path, &l, &r, &outL, &outR, 1);
    Smooth z = output;
    z.mFbCoef = WexanProbe::OutputSmoother(*w).mFbCoef;
    z.mInCoef = WexanProbe::OutputSmoother(*w).mInCoef;
    const double zL = z.Process(1.0);
    EXPECT_EQ(outL, (zL * (WexanProbe::HighOut(*w, 0) - 1e-10)) * kMakeUp);
  }
}

// Bypass values the parameter's mapping never gives still get an answer: from 1 up bypasses,
// anything else (NaN included) processes. A restored 0.7 is not snapped and processes.
TEST(Chain, BypassValues)
{
  const Stereo in = Noise(500, 8);
  struct Case
  {
    double value;
    bool bypassed;
  } cases[] = {{0.0, false}, {0.7, false}, {0.999, false}, {1.0, true},   {2.0, true},
               {-0.5, false}, {-1.0, false}, {kNaN, false}, {HUGE_VAL, true}};
  for (const Case& c : cases)
    for (Path path : {Path::kFast, Path::kReference})
    {
      auto w = WexanProbe::Make();
      w->GetParam(kBypass)->Set(c.value);
      const Stereo out = RunStream(*w, path, in, {500});
      EXPECT_EQ(bool(SameStreams(out, in)), c.bypassed) << c.value;
    }

  // Through a restore of the parameter block.
  auto w = WexanProbe::Make();
  ByteChunk chunk;
  const double block[kNumParams] = {0.0, 0.0, 0.0, 0.0, 0.7};
  chunk.PutBytes(block, sizeof block);
  ASSERT_EQ(w->UnserializeState(&chunk, 0), 40);
  EXPECT_EQ(w->GetParam(kBypass)->Value(), 0.7);
  EXPECT_FALSE(SameStreams(RunStream(*w, Path::kFast, in, {500}), in));
}

// The controller may flip Bypass while a block runs: the fast chain must pick it up in the frame
// (and channel) where it reads it, as the plain chain does, not once per block or chunk. Another
// thread flips it a few times during one long block; the pattern that the output shows is then
// replayed on the plain chain one frame at a time, which must give the same bits.
TEST(Chain, BypassFlippedDuringABlockTakesEffectInThatFrame)
{
  const int n = 1 << 17;
  const Stereo in = Noise(static_cast<size_t>(n), 19);
  auto bypassedAt = [&](const Stereo& out, int ch, int i) {
    const auto& x = ch ? out.r : out.l;
    const auto& y = ch ? in.r : in.l;
    return std::memcmp(&x[static_cast<size_t>(i)], &y[static_cast<size_t>(i)], sizeof(double)) == 0;
  };
  // How long one block takes here, so that the flips land inside it.
  std::chrono::nanoseconds blockTime;
  {
    auto w = WexanProbe::Make(48000.0);
    const auto start = std::chrono::steady_clock::now();
    RunStream(*w, Path::kFast, in, {n});
    blockTime = std::chrono::steady_clock::now() - start;
  }

  bool replayed = false, offChunkBoundary = false;
  for (int attempt = 0; attempt < 40 && !(replayed && offChunkBoundary); ++attempt)
  {
    auto fast = WexanProbe::Make(48000.0);
    std::atomic<bool> started{false};
    std::thread flipper([&] {
      while (!started.load()) std::this_thread::yield();
      for (int k = 1; k <= 4; ++k)
      {
        std::this_thread::sleep_for(blockTime / 6);
        fast->GetParam(kBypass)->SetNormalized(k % 2 ? 1.0 : 0.0);  // setParamNormalized: no lock
      }
    });
    Stereo out(in.size());
    started.store(true);
    Process(*fast, Path::kFast, const_cast<double*>(in.l.data()), const_cast<double*>(in.r.data()), out.l.data(),
            out.r.data(), n);
    flipper.join();

    bool mixed = false, flipped = false;
    for (int i = 0; i < n; ++i)
    {
      const bool l = bypassedAt(out, 0, i);
      mixed |= l != bypassedAt(out, 1, i);
      if (i > 0 && l != bypassedAt(out, 0, i - 1))
      {
        flipped = true;
        offChunkBoundary |= i % 32 != 0;
      }
    }
    // A flip between the left and the right read of one frame cannot be replayed frame by frame.
    if (replayed || mixed || !flipped) continue;

    auto ref = WexanProbe::Make(48000.0);
    Stereo want(in.size());
    for (int i = 0; i < n; ++i)
    {
      ref->GetParam(kBypass)->Set(bypassedAt(out, 0, i) ? 1.0 : 0.0);
      Process(*ref, Path::kReference, const_cast<double*>(&in.l[static_cast<size_t>(i)]),
              const_cast<double*>(&in.r[static_cast<size_t>(i)]), &want.l[static_cast<size_t>(i)],
              &want.r[static_cast<size_t>(i)], 1);
    }
    ASSERT_TRUE(SameStreams(out, want)) << "attempt " << attempt;
    EXPECT_EQ(WexanProbe::ChainState(*fast), WexanProbe::ChainState(*ref));
    replayed = true;
  }
  EXPECT_TRUE(replayed) << "no block saw a flip that could be replayed";
  EXPECT_TRUE(offChunkBoundary) << "Bypass only ever took effect at the start of a chunk";
}

TEST(Chain, FirstFrameAfterConstruction)
{
  EXPECT_EQ(kMakeUp, std::pow(10.0, 3.8 / 20.0));
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto w = WexanProbe::Make(44100.0);
    double l = 1e-6, r = 1e-6, outL, outR;
    Process(*w, path, &l, &r, &outL, &outR, 1);
    // The output gain fades in from 0; the right channel's is one step further.
    EXPECT_EQ(outL, (0.0014237440864175444 * (WexanProbe::HighOut(*w, 0) - 1e-10)) * kMakeUp);
    EXPECT_EQ(outR, (0.00284546112561148 * (WexanProbe::HighOut(*w, 1) - 1e-10)) * kMakeUp);
    EXPECT_EQ(WexanProbe::OutputSmoother(*w).mSmoothed, 0.00284546112561148);
    // The drive stage's small-signal gain is g1/g2 on the left, g3/g4 on the right.
    EXPECT_NEAR(WexanProbe::DriveOut(*w, 0) / (1e-6 + 1e-10), 0.50036, 5e-6);
    EXPECT_NEAR(WexanProbe::DriveOut(*w, 1) / (1e-6 + 1e-10), 0.75053, 5e-6);
  }
}

// Low and High split into each network's boost and cut, seen in the coefficients that the first
// frame computes from the first glide steps towards them (the right network one step further).
TEST(Chain, LowAndHighSplitIntoBoostAndCut)
{
  struct Case
  {
    double low, high, lowBoost, lowCut, highBoost, highCut;
  } cases[] = {
      {0.2, 0.6, 0.2, 1e-05, 1.0 - 0.6, 0.0},
      {0.0, 0.0, 1e-05, 1e-05, 1.0, 0.0},
      {-0.0, -0.0, 1e-05, 1e-05, 1.0, 0.0},
      {-0.2, -0.5, 1e-05, 0.2, 1.0, 0.5},
  };
  auto coefficients = [](const auto& n) { return std::array<double, 6>{n.a0, n.a1, n.a2, n.b0, n.b1, n.b2}; };
  for (const Case& c : cases)
    for (Path path : {Path::kFast, Path::kReference})
    {
      auto w = WexanProbe::Make(44100.0);
      WexanProbe::SetValue(*w, kLow, c.low);
      WexanProbe::SetValue(*w, kHigh, c.high);
      double l = 0.1, r = 0.1, outL, outR;
      Process(*w, path, &l, &r, &outL, &outR, 1);
      Smooth glide[4];
      for (Smooth& s : glide) s.SetFrequency(10.0, 44100.0);
      const double targets[4] = {c.lowBoost, c.lowCut, c.highBoost, c.highCut};
      for (int ch = 0; ch < 2; ++ch)
      {
        double v[4];
        for (int k = 0; k < 4; ++k) v[k] = glide[k].Process(targets[k]);
        PM100Hz low;
        low.Calc(44100.0, v[0], v[1]);
        PM10k high;
        high.Calc(44100.0, v[2], v[3]);
        EXPECT_EQ(coefficients(WexanProbe::Low(*w, ch)), coefficients(low)) << "Low " << c.low << " channel " << ch;
        EXPECT_EQ(coefficients(WexanProbe::High(*w, ch)), coefficients(high)) << "High " << c.high << " channel " << ch;
      }
    }
}

TEST(Chain, LeftAndRightDifferWhileGlidingAndComeTogether)
{
  auto w = WexanProbe::Make(44100.0);
  WexanProbe::SetNormalized(*w, kLow, 0.9);
  WexanProbe::SetNormalized(*w, kHigh, 0.2);
  WexanProbe::SetNormalized(*w, kGain, 0.8);
  Stereo in = Noise(60000, 9, 0.5);
  in.r = in.l;
  const Stereo out = RunStream(*w, Path::kFast, in, {512});
  auto maxDiff = [&](size_t from, size_t to) {
    double d = 0;
    for (size_t i = from; i < to; ++i) d = std::max(d, std::fabs(out.l[i] - out.r[i]));
    return d;
  };
  EXPECT_GT(maxDiff(0, 2000), 1e-6);
  EXPECT_LT(maxDiff(59000, 60000), 1e-13);
}

TEST(Chain, ARateChangeContinuesTheGlides)
{
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto w = WexanProbe::Make(44100.0);
    WexanProbe::SetNormalized(*w, kGain, 1.0);
    RunStream(*w, path, Noise(700, 10), {700});
    Smooth gain = WexanProbe::GainSmoother(*w);
    const double target = WexanProbe::GetTargets(*w).gain;
    WexanProbe::SetSampleRate(*w, 48000.0);
    double l = 0.1, r = 0.1;
    Process(*w, path, &l, &r, &l, &r, 1);
    gain.SetFrequency(10.0, 48000.0);
    for (int step = 0; step < 4; ++step) gain.Process(target);
    EXPECT_EQ(WexanProbe::GainSmoother(*w).mSmoothed, gain.mSmoothed);
    EXPECT_EQ(WexanProbe::GainSmoother(*w).mFbCoef, 0.9986918594237979);
  }
}

// Once the drive gain has settled, s(x) / g at its two ends: 1 + sin(0.2) and -1.
TEST(Chain, SaturatedDriveStage)
{
  for (double gainNormalized : {0.5, 0.3, 1.0})
  {
    auto w = WexanProbe::Make(44100.0);
    WexanProbe::SetNormalized(*w, kGain, gainNormalized);
    RunStream(*w, Path::kFast, Noise(30000, 15, 0.1), {4096});
    const double g = WexanProbe::GainSmoother(*w).mSmoothed;
    double l = 1000.0, r = -1000.0, outL, outR;
    w->ProcessDoubleReplacing(std::array<double*, 2>{&l, &r}.data(), std::array<double*, 2>{&outL, &outR}.data(), 1);
    ASSERT_EQ(WexanProbe::GainSmoother(*w).mSmoothed, g);  // settled
    EXPECT_EQ(WexanProbe::DriveOut(*w, 0), (std::sin(0.1 * 1.0 + 0.1 * 1.0) + 1.0) / g);
    EXPECT_EQ(WexanProbe::DriveOut(*w, 1), -1.0 / g);
    EXPECT_NEAR(WexanProbe::DriveOut(*w, 0) * g, 1.1986693307950613, 1e-15);
  }
}

// A sample that is not finite must not cost the rest of the session. NaN reaches the networks
// and is mended there; an infinity saturates to a finite drive output. Either way the other
// channel and every smoother go on exactly as without the fault, and the faulty channel is clean
// again from the next frame.
TEST(Chain, NonFiniteInputSamplesAreMended)
{
  const double faults[] = {kNaN, -kNaN, HUGE_VAL, -HUGE_VAL, 1e308};
  const Stereo clean = Noise(3000, 12);
  for (double fault : faults)
    for (Path path : {Path::kFast, Path::kReference})
    {
      auto a = WexanProbe::Make();
      auto b = WexanProbe::Make();
      WexanProbe::SetNormalized(*a, kHigh, 0.3);
      WexanProbe::SetNormalized(*b, kHigh, 0.3);
      Stereo bad = clean;
      bad.l[1000] = fault;
      const Stereo want = RunStream(*a, path, clean, {256});
      const Stereo got = RunStream(*b, path, bad, {256});
      EXPECT_TRUE(SameBits(got.r, want.r)) << fault;
      for (size_t i = 1001; i < got.size(); ++i) ASSERT_TRUE(std::isfinite(got.l[i])) << fault << " at " << i;
      if (std::isnan(fault))
      {
        EXPECT_TRUE(std::isnan(got.l[1000]));
      }
      const auto sa = WexanProbe::Smoothers(*a), sb = WexanProbe::Smoothers(*b);
      for (size_t k = 0; k < sa.size(); ++k) EXPECT_EQ(0, std::memcmp(sa[k], sb[k], sizeof(Smooth))) << k;
    }

  // A NaN in the last frame of a block leaves the rebuilt networks' zeros in the state.
  for (Path path : {Path::kFast, Path::kReference})
  {
    auto w = WexanProbe::Make();
    Stereo in = Noise(64, 13);
    in.r[63] = kNaN;
    RunStream(*w, path, in, {64});
    const PM100Hz zero100;
    const PM10k zero10k;
    EXPECT_EQ(0, std::memcmp(&WexanProbe::Low(*w, 1), &zero100, sizeof zero100));
    EXPECT_EQ(0, std::memcmp(&WexanProbe::High(*w, 1), &zero10k, sizeof zero10k));
    EXPECT_NE(0, std::memcmp(&WexanProbe::Low(*w, 0), &zero100, sizeof zero100));
  }
}

// Targets that are not finite numbers leave the chain exactly as if nothing had been set: the
// split keeps its settings (the neutral ones before the first frame), a level keeps its target.
TEST(Chain, NonFiniteSettingsChangeNothing)
{
  struct Case
  {
    int idx;
    double value;
    bool normalized;
  } cases[] = {{kGain, kNaN, false},  {kOutput, kNaN, false}, {kLow, kNaN, false},
               {kHigh, kNaN, false},  {kLow, -HUGE_VAL, true}, {kHigh, -HUGE_VAL, true},
               {kGain, kNaN, true},   {kOutput, kNaN, true}};
  const Stereo in = Noise(4000, 14);
  for (const Case& c : cases)
    for (bool beforeFirstFrame : {true, false})
      for (Path path : {Path::kFast, Path::kReference})
      {
        auto a = WexanProbe::Make();
        auto b = WexanProbe::Make();
        auto hook = [&](Wexan& w, bool fault) {
          return [&w, fault, &c, beforeFirstFrame](int block) {
            if (block == 0) WexanProbe::SetNormalized(w, c.idx == kGain ? kOutput : kGain, 0.7);
            if (fault && block == (beforeFirstFrame ? 0 : 3))
            {
              if (c.normalized)
                WexanProbe::SetNormalized(w, c.idx, c.value);
              else
                WexanProbe::SetValue(w, c.idx, c.value);
            }
          };
        };
        const Stereo want = RunStream(*a, path, in, {500}, hook(*a, false));
        const Stereo got = RunStream(*b, path, in, {500}, hook(*b, true));
        EXPECT_TRUE(SameStreams(got, want)) << "param " << c.idx << " value " << c.value;
      }
}

// A sample rate that is no positive finite number passes the block through and changes nothing.
TEST(Chain, ARateThatIsNoPositiveNumberPassesTheBlockThrough)
{
  for (double rate : {0.0, -0.0, -48000.0, kNaN, HUGE_VAL})
    for (Path path : {Path::kFast, Path::kReference})
    {
      auto w = WexanProbe::Make();
      RunStream(*w, path, Noise(100, 16), {100});
      const auto before = WexanProbe::ChainState(*w);
      WexanProbe::SetSampleRate(*w, rate);
      const Stereo in = Noise(300, 17);
      EXPECT_TRUE(SameStreams(RunStream(*w, path, in, {300}), in)) << rate;
      EXPECT_EQ(WexanProbe::ChainState(*w), before) << rate;
      WexanProbe::SetSampleRate(*w, 44100.0);
      const Stereo out = RunStream(*w, path, in, {300});
      for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i]));
    }
}

}  // namespace
