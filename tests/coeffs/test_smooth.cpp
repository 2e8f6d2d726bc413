/*
 * Tests the one-pole smoother that glides a setting towards its target. SetFrequency derives the
 * feedback and input coefficients from a cutoff and a rate; each Process call then mixes the value
 * reached so far with the target. The tests follow that glide from its first step to the point
 * where it stops moving, and across a change of rate.
 */
#include "Coeffs/Smooth.h"

#include <cmath>

#include "Exact.h"

namespace {

TEST(Smooth, NewSmootherPassesTheTargetThrough)
{
  Smooth s;
  EXPECT_TRUE(SameBits(s.mInCoef, 1.0));
  EXPECT_TRUE(SameBits(s.mFbCoef, 0.0));
  EXPECT_TRUE(SameBits(s.mSmoothed, 0.0));
  EXPECT_TRUE(SameBits(s.Process(0.7353), 0.7353));
  EXPECT_TRUE(SameBits(s.mSmoothed, 0.7353));
}

TEST(Smooth, CoefficientsAtTheUsualRates)
{
  struct Case { double rate, fb, in; };
  const Case cases[] = {
    {44100.0, 0.9985762559135825, 0.0014237440864175444},
    {48000.0, 0.9986918594237979, 0.0013081405762020992},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rate);
    Smooth s;
    s.SetFrequency(10.0, c.rate);
    EXPECT_TRUE(SameBits(s.mFbCoef, c.fb));
    EXPECT_TRUE(SameBits(s.mInCoef, c.in));
    EXPECT_TRUE(SameBits(s.mSmoothed, 0.0));
  }
}

TEST(Smooth, GlideTowardsOneAt44k)
{
  struct Step { int n; double value; };
  const Step steps[] = {{1, 0.0014237440864175444}, {2, 0.00284546112561148}, {702, 0.6321869618009737}};
  Smooth s;
  s.SetFrequency(10.0, 44100.0);
  const double oneTimeConstant = 1.0 - 1.0 / std::exp(1.0);
  int n = 0;
  double previous = 0.0;
  // n carries over between entries, so the listed steps count from the start and must be in rising
  // order. The time constant is 44100 / (2 * pi * 10) = 701.9 steps, hence 702.
  for (const Step& step : steps)
  {
    double v = 0.0;
    while (n < step.n)
    {
      previous = s.mSmoothed;
      v = s.Process(1.0);
      ++n;
    }
    EXPECT_TRUE(SameBits(v, step.value)) << "step " << step.n;
  }
  // The 702nd step is the first to reach 1 - 1/e.
  EXPECT_LT(previous, oneTimeConstant);
  EXPECT_GE(s.mSmoothed, oneTimeConstant);
}

TEST(Smooth, SettlesOnAFixedPointNearTheTarget)
{
  struct Case { double rate, target; };
  const Case cases[] = {{44100.0, 1.0}, {48000.0, 1.0}, {44100.0, -0.3}, {48000.0, 0.85}, {44100.0, 31.622776601683793}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz towards " << c.target);
    Smooth s;
    s.SetFrequency(10.0, c.rate);
    int steps = 0;
    double previous = s.mSmoothed;
    // Stops when a step no longer changes the value, which happens just short of the target.
    // Towards 1.0 at 44.1 kHz the gap left is 3.9e-14; times 0.0014237 that is 5.5e-17, about half
    // the spacing of doubles below 1, so rounding swallows it.
    while (s.Process(c.target) != previous && steps < 100000)
    {
      previous = s.mSmoothed;
      ++steps;
    }
    EXPECT_GE(steps, 21000);
    EXPECT_LE(steps, 24000);
    EXPECT_LE(std::fabs(s.mSmoothed - c.target), 2e-13 * std::fabs(c.target));
    const double settled = s.mSmoothed;
    for (int i = 0; i < 1000; ++i)
      ASSERT_TRUE(SameBits(s.Process(c.target), settled));
    if (c.rate == 44100.0 && c.target == 1.0)
    {
      EXPECT_EQ(Printed(settled, 15), "0.999999999999961");
    }
  }
}

TEST(Smooth, NewRateKeepsTheValueReachedSoFar)
{
  Smooth s;
  s.SetFrequency(10.0, 44100.0);
  for (int i = 0; i < 500; ++i)
    s.Process(1.0);
  const double reached = s.mSmoothed;
  s.SetFrequency(10.0, 96000.0);
  EXPECT_TRUE(SameBits(s.mSmoothed, reached));

  Smooth fresh96;
  fresh96.SetFrequency(10.0, 96000.0);
  EXPECT_TRUE(SameBits(s.mFbCoef, fresh96.mFbCoef));
  EXPECT_TRUE(SameBits(s.mInCoef, fresh96.mInCoef));
  // Written as feedback term plus input term because another arrangement could round differently
  // in the last bit.
  EXPECT_TRUE(SameBits(s.Process(1.0), reached * fresh96.mFbCoef + 1.0 * fresh96.mInCoef));
  // The slower glide at the higher rate moves less per step than the old one did.
  const double before = s.mSmoothed;
  // A step covers the remaining distance times the input coefficient, which is about 0.00065 at 96
  // kHz.
  EXPECT_LT(s.Process(1.0) - before, (1.0 - before) * 0.0014237440864175444);
}

}  // namespace
