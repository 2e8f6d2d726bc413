/*
 * Checks that each network's Prepared evaluator gives the same coefficient bits as its plain Calc.
 * Prepare does the work that depends on the rate, after which Calc fills one network and Calc2 two
 * at once, each with its own settings. Fixed edge values and seeded random ones are tried at
 * common and odd rates.
 */
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"

#include <cstdint>
#include <random>
#include <vector>

#include "Exact.h"

namespace {

// Settings every evaluator must match on: the neutral and extreme chain values, the tiny first
// smoothed values, exact zeros of both signs, and a subnormal.
const double kSettings[] = {0.0, -0.0, 4.9e-324, 1e-16, 1.4e-8, 1e-5, 0.0014237440864175444, 0.01,
                            0.15, 0.3, 0.4, 0.6, 0.85, 0.99999, 1.0};

std::vector<double> Rates()
{
  std::vector<double> rates = {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> any(8000.0, 384000.0);
  for (int i = 0; i < 6; ++i)
    rates.push_back(any(rng));
  return rates;
}

// Leaves the samples and histories out, since only the coefficients are under test.
template <class Network>
::testing::AssertionResult SameCoefficients(const Network& got, const Network& want)
{
  const double g[6] = {got.a0, got.a1, got.a2, got.b0, got.b1, got.b2};
  const double w[6] = {want.a0, want.a1, want.a2, want.b0, want.b1, want.b2};
  for (int i = 0; i < 6; ++i)
  {
    ::testing::AssertionResult same = SameBits(g[i], w[i]);
    if (!same)
      return same << " (coefficient " << i << ")";
  }
  return ::testing::AssertionSuccess();
}

template <class Network>
void CheckPrepared(double rate, double boost, double cut, const typename Network::Prepared& prepared)
{
  Network reference, fast, left, right;
  reference.Calc(rate, boost, cut);
  prepared.Calc(fast, boost, cut);
  // A failed ASSERT returns from this helper only; the caller's loops go on to the next setting.
  ASSERT_TRUE(SameCoefficients(fast, reference)) << rate << " Hz, boost " << boost << ", cut " << cut;
  // Each lane on its own: the other lane carries an unrelated setting.
  prepared.Calc2(left, right, boost, cut, cut * 0.5, boost);
  Network other;
  other.Calc(rate, cut * 0.5, boost);
  ASSERT_TRUE(SameCoefficients(left, reference)) << "left lane, " << rate << " Hz, " << boost << ", " << cut;
  ASSERT_TRUE(SameCoefficients(right, other)) << "right lane, " << rate << " Hz, " << cut * 0.5 << ", " << boost;
}

// maxSetting limits only the random pairs. The 15 * 15 = 225 fixed pairs go up to 1.0 for both
// networks, at each of 14 rates.
template <class Network>
void CheckAllRates(double maxSetting)
{
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> setting(0.0, maxSetting);
  for (double rate : Rates())
  {
    typename Network::Prepared prepared;
    prepared.Prepare(rate);
    for (double b : kSettings)
      for (double c : kSettings)
        CheckPrepared<Network>(rate, b, c, prepared);
    for (int i = 0; i < 20000; ++i)
      CheckPrepared<Network>(rate, setting(rng), setting(rng), prepared);
  }
}

TEST(Prepared, PM100HzMatchesCalcBitForBit) { CheckAllRates<PM100Hz>(0.3); }

TEST(Prepared, PM10kMatchesCalcBitForBit) { CheckAllRates<PM10k>(1.0); }

// Anything kept from the first Prepare would show up as a coefficient that differs from a plain
// Calc at 96 kHz.
TEST(Prepared, RepreparingFollowsTheNewRate)
{
  PM10k::Prepared prepared;
  prepared.Prepare(44100.0);
  prepared.Prepare(96000.0);
  PM10k fast, reference;
  prepared.Calc(fast, 0.15, 0.4);
  reference.Calc(96000.0, 0.15, 0.4);
  EXPECT_TRUE(SameCoefficients(fast, reference));
}

}  // namespace
