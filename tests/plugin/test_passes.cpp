// The fast chain's coefficient pass, in both builds, against the networks' own Calc and the
// smoother's own steps: identical to the bit over a grid of settings and sample rates.
#include "plugin/ChainPass.h"

#include "Coeffs/Smooth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using wexan::CoefficientPass;
using wexan::Glide;

using PassFn = void (*)(CoefficientPass&);

// Both tests loop over this list, so every build goes through identical checks, and the name only
// labels a failure.
std::vector<std::pair<const char*, PassFn>> Builds()
{
  std::vector<std::pair<const char*, PassFn>> builds = {{"SSE2", wexan::RunCoefficientPassSSE2}};
  // Calling the AVX build on a CPU without it would crash the test program, so such a machine
  // checks SSE2 alone.
  if (wexan::CpuHasAVX()) builds.push_back({"AVX", wexan::RunCoefficientPassAVX});
  return builds;
}

const double kRates[] = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0};
// 4.9e-324 rounds to the smallest positive subnormal, the closest a setting can get to 0.0 without
// being it.
const double kSettings[] = {0.0, 4.9e-324, 1e-16, 1.4e-8, 1e-5, 0.0014237440864175444, 0.01, 0.15,
                            0.3, 0.4, 0.6, 0.85, 0.99999, 1.0};

template <class Network>
void Expect(const Network& want, const double (*c)[2 * wexan::kChunk], int lane, const char* what)
{
  const double w[6] = {want.a0, want.a1, want.a2, want.b0, want.b1, want.b2};
  // Comparing bytes tells -0 from +0 and accepts a NaN with the same bits, neither of which ==
  // would do. A failure leaves only this helper, so the tests look for it themselves.
  for (int k = 0; k < 6; ++k)
    ASSERT_EQ(0, std::memcmp(&c[k][lane], &w[k], sizeof(double)))
        << what << " lane " << lane << " coefficient " << k << ": " << c[k][lane] << " vs " << w[k];
}

// The pass points into this object's own members, so a copy would still refer to the original. Use
// it in order: construct, run one build, then Check once.
struct PassRun
{
  CoefficientPass pass;
  PM100Hz::Prepared p100;
  PM10k::Prepared p10k;
  wexan::ChunkScratch out;
  std::vector<double> inL, inR;
  Smooth smoothers[5];  // the same glides, stepped by Smooth itself
  double targets[5];

  // Each frame fills two lanes, so n must not exceed kChunk.
  PassRun(double rate, const double (&start)[5], const double (&target)[5], bool jump, int n)
    : inL(static_cast<size_t>(n)), inR(static_cast<size_t>(n))
  {
    std::mt19937_64 rng(static_cast<uint64_t>(rate) + static_cast<uint64_t>(n));
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    for (int i = 0; i < n; ++i)
    {
      inL[static_cast<size_t>(i)] = d(rng);
      inR[static_cast<size_t>(i)] = d(rng);
    }
    Glide* glides[5] = {&pass.lowBoost, &pass.lowCut, &pass.highBoost, &pass.highCut, &pass.gain};
    for (int s = 0; s < 5; ++s)
    {
      if (jump)
      {
        smoothers[s].mFbCoef = 0.0;  // each step lands on the target itself
        smoothers[s].mInCoef = 1.0;
      }
      else
      {
        smoothers[s].SetFrequency(10.0, rate);
      }
      // The coefficients are already set here, so the glide copied below begins from exactly the
      // smoother's state.
      smoothers[s].mSmoothed = start[s];
      targets[s] = target[s];
      *glides[s] = Glide{start[s], smoothers[s].mFbCoef, smoothers[s].mInCoef, target[s]};
    }
    p100.Prepare(rate);
    p10k.Prepare(rate);
    // Check reads the results of all three parts, so none may be switched off.
    pass.low = pass.high = pass.drive = true;
    pass.p100 = &p100;
    pass.p10k = &p10k;
    pass.inL = inL.data();
    pass.inR = inR.data();
    pass.n = n;
    pass.out = &out;
  }

  void Check(double rate)
  {
    // Smoothers step once per lane, not per frame: the right channel of frame 1 is lane 3 and uses
    // the fourth step.
    for (int i = 0; i < pass.n; ++i)
      for (int ch = 0; ch < 2; ++ch)
      {
        const int lane = 2 * i + ch;
        PM100Hz low;
        const double b = smoothers[0].Process(targets[0]);
        low.Calc(rate, b, smoothers[1].Process(targets[1]));
        Expect(low, out.c100, lane, "100 Hz");
        PM10k high;
        const double hb = smoothers[2].Process(targets[2]);
        high.Calc(rate, hb, smoothers[3].Process(targets[3]));
        Expect(high, out.c10k, lane, "10 kHz");
      }
    for (int i = 0; i < pass.n; ++i)
      for (int ch = 0; ch < 2; ++ch)
      {
        const int lane = 2 * i + ch;
        const double in = ch ? inR[static_cast<size_t>(i)] : inL[static_cast<size_t>(i)];
        // Gain takes two steps per lane, multiplier first: lane 0 uses steps 1 and 2, lane 1 uses
        // steps 3 and 4.
        const double mult = smoothers[4].Process(targets[4]);
        const double div = smoothers[4].Process(targets[4]);
        ASSERT_EQ(out.x[lane], (in + 1e-10) * mult) << lane;
        ASSERT_EQ(out.divisor[lane], div) << lane;
      }
    // The pass must also leave its glides where the smoothers ended: after 32 frames, 64 steps for
    // the tone settings and 128 for gain.
    const Glide* glides[5] = {&pass.lowBoost, &pass.lowCut, &pass.highBoost, &pass.highCut, &pass.gain};
    for (int s = 0; s < 5; ++s) ASSERT_EQ(glides[s]->smoothed, smoothers[s].mSmoothed) << "smoother " << s;
  }
};

// 14 by 14 settings at 8 rates make 1568 single-frame runs per build, each jumping straight to its
// targets.
TEST(CoefficientPass, EverySettingPairAtEveryRateMatchesCalc)
{
  for (const auto& build : Builds())
    for (double rate : kRates)
      for (double b : kSettings)
        for (double c : kSettings)
        {
          SCOPED_TRACE(::testing::Message() << build.first << " rate " << rate << " boost " << b << " cut " << c);
          const double start[5] = {0, 0, 0, 0, 0};
          const double target[5] = {b, c, b, c * 0.85, 1.0};
          PassRun run(rate, start, target, true, 1);
          build.second(run.pass);
          run.Check(rate);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// Real glides, so that every lane holds a different setting, over whole and partial chunks.
TEST(CoefficientPass, GlidesMatchSmoothAndCalc)
{
  // The fixed seed makes failures repeatable. The generator runs on across builds, so AVX gets
  // different settings from SSE2.
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const auto& build : Builds())
    for (double rate : kRates)
      for (int n : {1, 2, 3, 31, 32})
        for (int trial = 0; trial < 4; ++trial)
        {
          SCOPED_TRACE(::testing::Message() << build.first << " rate " << rate << " frames " << n);
          const double start[5] = {0.3 * unit(rng), 0.3 * unit(rng), unit(rng), 0.85 * unit(rng), 30 * unit(rng)};
          const double target[5] = {0.3 * unit(rng), 1e-5, unit(rng), 0.0, 0.03 + 30 * unit(rng)};
          PassRun run(rate, start, target, false, n);
          build.second(run.pass);
          run.Check(rate);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

}  // namespace
