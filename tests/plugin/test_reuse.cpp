// What the fast chain remembers in order not to evaluate again: it may skip an evaluation only
// when every input has the same bits, so -0 is not +0 and one NaN payload is not another.
#include "plugin/ChainReuse.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

double FromBits(uint64_t bits)
{
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

const double kNaN1 = FromBits(0x7FF8000000000001ull);
const double kNaN2 = FromBits(0x7FF8000000000002ull);

TEST(Reuse, CalcInputsMatchOnlyTheSameBits)
{
  wexan::CalcInputs from;
  EXPECT_FALSE(from.Are(48000.0, 0.0, 0.0));  // nothing computed yet
  from.Set(48000.0, 0.0, kNaN1);
  struct Case
  {
    double fs, boost, cut;
    bool same;
  } cases[] = {
      {48000.0, 0.0, kNaN1, true},   {48000.0, -0.0, kNaN1, false}, {48000.0, 0.0, kNaN2, false},
      {48000.0, 0.0, -kNaN1, false}, {48000.0, 0.0, 0.0, false},    {44100.0, 0.0, kNaN1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(from.Are(c.fs, c.boost, c.cut), c.same) << c.boost << " " << c.cut;
  from.Forget();
  EXPECT_FALSE(from.Are(48000.0, 0.0, kNaN1));
}

TEST(Reuse, StandstillOnlyWhereAStepKeepsTheValue)
{
  Smooth settled;
  settled.SetFrequency(10.0, 48000.0);
  for (int i = 0; i < 30000; ++i) settled.Process(0.18);
  Smooth moving = settled;
  moving.mSmoothed = 0.1;
  Smooth negativeZero = settled;
  negativeZero.mSmoothed = -0.0;  // a step towards 0 gives +0
  Smooth zero = settled;
  zero.mSmoothed = 0.0;
  Smooth subnormal = settled;
  subnormal.mSmoothed = 1.887e-321;  // where a glide towards 0 stops at 48 kHz
  struct Case
  {
    const Smooth* smoother;
    double target;
    bool still;
  } cases[] = {
      {&settled, 0.18, true},  {&settled, 0.17, false},   {&moving, 0.18, false},
      {&zero, 0.0, true},      {&negativeZero, 0.0, false}, {&subnormal, 0.0, true},
  };
  for (const Case& c : cases)
  {
    wexan::Standstill still;
    EXPECT_EQ(still.Of(*c.smoother, c.target), c.still) << c.smoother->mSmoothed << " towards " << c.target;
    EXPECT_EQ(still.Of(*c.smoother, c.target), c.still) << "asked again";
    Smooth next = *c.smoother;
    next.Process(c.target);
    EXPECT_EQ(std::memcmp(&next, c.smoother, sizeof next) == 0, c.still);
  }

  // Remembered for the value, the target and the coefficients it was found with, and no others.
  wexan::Standstill still;
  ASSERT_TRUE(still.Of(settled, 0.18));
  Smooth otherRate = settled;
  otherRate.SetFrequency(10.0, 8000.0);
  Smooth otherStep = otherRate;
  const bool stillAtOtherRate = otherStep.Process(0.18) == settled.mSmoothed;
  EXPECT_EQ(still.Of(otherRate, 0.18), stillAtOtherRate);
  EXPECT_FALSE(still.Of(moving, 0.18));
  EXPECT_TRUE(still.Of(settled, 0.18));
}

TEST(Reuse, RateConstantsAreThoseOfTheLastRateMade)
{
  wexan::RateConstants rate;
  EXPECT_FALSE(rate.For(48000.0));
  rate.Make(10.0, 48000.0);
  const wexan::RateConstants at48000 = rate;
  EXPECT_TRUE(rate.For(48000.0));
  EXPECT_FALSE(rate.For(44100.0));
  EXPECT_EQ(rate.fb, 0.9986918594237979);
  EXPECT_EQ(rate.in, 0.0013081405762020992);
  rate.Make(10.0, 44100.0);
  EXPECT_FALSE(rate.For(48000.0));
  EXPECT_EQ(rate.fb, 0.9985762559135825);
  rate.Make(10.0, 48000.0);
  EXPECT_TRUE(rate.For(48000.0));
  EXPECT_EQ(rate.fb, at48000.fb);
  EXPECT_EQ(rate.in, at48000.in);
  EXPECT_EQ(std::memcmp(&rate.p100, &at48000.p100, sizeof rate.p100), 0);
  EXPECT_EQ(std::memcmp(&rate.p10k, &at48000.p10k, sizeof rate.p10k), 0);
}

}  // namespace
