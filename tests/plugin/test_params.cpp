// Wexan's five parameters as the kit holds them, the targets derived from them, and the object
// right after construction.
#include "tests/plugin/WexanProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Follows Wexan's parameters from their initial table to the targets that the audio chain works
// with. A value goes in through the probe as a plain or normalized number, is stored in its
// IParam, and OnParamChange derives the target: gain and output turn from decibels into a factor,
// low and high pass straight through, and bypass has none. Tests of the initial state start from
// Construct, the other plug-in tests from Make. The last test uses IParam alone, for rules that
// the five parameters do not reach.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(WexanParams, TableAfterConstruction)
{
  auto w = WexanProbe::Construct();
  // Rows stand in parameter index order, since the loop below pairs rows[i] with GetParam(i).
  struct Row
  {
    const char* name;
    IParam::EParamType type;
    double def, min, max, step;
    const char* label;
    int precision;
  } rows[kNumParams] = {
      {"Gain", IParam::kTypeDouble, 0, -30, 30, 0.01, "%", 2},
      {"Low", IParam::kTypeDouble, 0, -0.3, 0.3, 0.01, "%", 2},
      {"High", IParam::kTypeDouble, 0, -0.85, 0.85, 0.01, "%", 2},
      {"Output", IParam::kTypeDouble, 0, -15, 15, 0.01, "%", 2},
      {"Bypass", IParam::kTypeInt, 0, 0, 1, 1, "", 0},
  };
  // Stops the test on a wrong count, before the loop dereferences a parameter that may not exist.
  ASSERT_EQ(w->NParams(), kNumParams);
  for (int i = 0; i < kNumParams; ++i)
  {
    const IParam* p = w->GetParam(i);
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(p->GetNameForHost(), r.name);
    EXPECT_STREQ(p->GetLabelForHost(), r.label);
    EXPECT_STREQ(p->GetParamGroupForHost(), "");
    EXPECT_EQ(p->Type(), r.type);
    EXPECT_EQ(p->Value(), r.def);
    EXPECT_EQ(p->GetDefault(), r.def);
    EXPECT_EQ(p->GetMin(), r.min);
    EXPECT_EQ(p->GetMax(), r.max);
    EXPECT_EQ(p->GetStep(), r.step);
    EXPECT_EQ(p->GetShape(), 1.0);
    EXPECT_EQ(p->GetPrecision(), r.precision);
    EXPECT_TRUE(p->GetCanAutomate());
    // The four continuous ranges are symmetric about their default 0, which puts it at 0.5; bypass
    // has its default at the bottom of 0 to 1.
    EXPECT_EQ(p->GetNormalized(), i == kBypass ? 0.0 : 0.5);
  }
}

TEST(WexanParams, ObjectAfterConstruction)
{
  auto w = WexanProbe::Construct();
  EXPECT_EQ(w->GetAPI(), kAPIVST3);
  EXPECT_EQ(w->GetSampleRate(), 44100.0);
  EXPECT_EQ(w->GetBlockSize(), 0);
  EXPECT_EQ(w->GetLatency(), 0);
  EXPECT_EQ(w->NInChannels(), 2);
  EXPECT_EQ(w->NOutChannels(), 2);
  EXPECT_TRUE(w->LegalIO(1, 1));
  EXPECT_TRUE(w->LegalIO(2, 2));
  EXPECT_FALSE(w->LegalIO(1, 2));
  EXPECT_STREQ(w->GetEffectName(), "Wexan");
  EXPECT_STREQ(w->GetProductName(), "");
  EXPECT_STREQ(w->GetMfrName(), "Corvellan");
  EXPECT_EQ(w->GetEffectVersion(), 0x10000);
  EXPECT_EQ(w->GetUniqueID(), 0x5765786E);  // 'Wexn'
  EXPECT_EQ(w->GetMfrID(), 0x436F7276);     // 'Corv'
  EXPECT_FALSE(w->DoesMIDI());
  EXPECT_FALSE(w->DoesStateChunks());
  EXPECT_FALSE(w->IsInst());
  EXPECT_EQ(w->GetSideChainChannels(), 0);

  for (const Smooth* s : WexanProbe::Smoothers(*w))
  {
    EXPECT_EQ(s->mInCoef, 1.0);
    EXPECT_EQ(s->mFbCoef, 0.0);
    EXPECT_EQ(s->mSmoothed, 0.0);
  }
  // Freshly built objects serve as the reference, so the byte comparison covers every member
  // without naming any of them.
  const PM100Hz zero100;
  const PM10k zero10k;
  for (int ch = 0; ch < 2; ++ch)
  {
    EXPECT_EQ(0, std::memcmp(&WexanProbe::Low(*w, ch), &zero100, sizeof zero100));
    EXPECT_EQ(0, std::memcmp(&WexanProbe::High(*w, ch), &zero10k, sizeof zero10k));
  }

  // Preset 0, "-", holds the defaults as the parameter block.
  EXPECT_EQ(w->NPresets(), 1);
  EXPECT_STREQ(w->GetPresetName(0), "-");
  ByteChunk now;
  ASSERT_TRUE(w->SerializeState(&now));
  // Five doubles of 8 bytes. A positive 0.0 is all zero bits, so comparing with a zeroed array
  // also rules out -0.0. SerializeState gives this block even though DoesStateChunks is false.
  EXPECT_EQ(now.Size(), 40);
  const char zeros[40] = {};
  EXPECT_EQ(0, std::memcmp(now.GetBytes(), zeros, 40));
}

TEST(WexanParams, TargetsAfterTheDefaultPresetIsRestored)
{
  auto w = WexanProbe::Make();
  // All four values leave their defaults first, so a restore that set the parameters without
  // deriving the targets again would be caught.
  WexanProbe::SetValue(*w, kGain, 12.0);
  WexanProbe::SetValue(*w, kLow, 0.2);
  WexanProbe::SetValue(*w, kHigh, -0.5);
  WexanProbe::SetValue(*w, kOutput, -7.0);
  ASSERT_TRUE(w->RestorePreset(0));
  const auto t = WexanProbe::GetTargets(*w);
  // 0 dB is a factor of 10^(0 / 20) = 1, so the neutral gain and output target is 1.0 and not 0.0.
  EXPECT_EQ(t.gain, 1.0);
  EXPECT_EQ(t.low, 0.0);
  EXPECT_EQ(t.high, 0.0);
  EXPECT_EQ(t.output, 1.0);
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(w->GetParam(i)->Value(), 0.0);
}

// A normalised value from the host or the editor, through SetNormalized and OnParamChange.
TEST(WexanParams, NormalisedValuesGiveValuesAndTargets)
{
  struct Case
  {
    int idx;
    // The value is min + (max - min) * normalized: gain at 0.75 is -30 + 60 * 0.75 = 15, and its
    // target is 10^(15 / 20). At 1.5 the sum is 60, which is cut to 30. Bypass rounds to a whole
    // number, so 0.49 gives 0 and 0.5 gives 1.
    double normalized, value, target;  // target: NaN where the parameter has none
  } cases[] = {
      {kGain, 0.0, -30.0, std::pow(10.0, -30.0 / 20.0)},
      {kGain, 0.5, 0.0, 1.0},
      {kGain, 1.0, 30.0, std::pow(10.0, 30.0 / 20.0)},
      {kGain, 0.75, 15.0, std::pow(10.0, 15.0 / 20.0)},
      {kGain, 1.5, 30.0, std::pow(10.0, 30.0 / 20.0)},     // bounded above
      {kGain, -0.5, -60.0, std::pow(10.0, -60.0 / 20.0)},  // not below
      {kLow, 0.0, -0.3, -0.3},
      {kLow, 0.5, 0.0, 0.0},
      {kLow, 1.0, 0.3, 0.3},
      {kHigh, 0.0, -0.85, -0.85},
      {kHigh, 0.5, 0.0, 0.0},
      {kHigh, 1.0, 0.85, 0.85},
      {kOutput, 0.0, -15.0, std::pow(10.0, -15.0 / 20.0)},
      {kOutput, 0.5, 0.0, 1.0},
      {kOutput, 1.0, 15.0, std::pow(10.0, 15.0 / 20.0)},
      {kBypass, 0.0, 0.0, kNaN},
      {kBypass, 0.49, 0.0, kNaN},
      {kBypass, 0.5, 1.0, kNaN},
      {kBypass, 1.0, 1.0, kNaN},
      {kBypass, 7.0, 1.0, kNaN},
  };
  for (const Case& c : cases)
  {
    // A new object for each case, so that the targets not under test are still at their defaults.
    auto w = WexanProbe::Make();
    WexanProbe::SetNormalized(*w, c.idx, c.normalized);
    SCOPED_TRACE(std::string(w->GetParam(c.idx)->GetNameForHost()) + " at " + std::to_string(c.normalized));
    EXPECT_EQ(w->GetParam(c.idx)->Value(), c.value);
    const auto t = WexanProbe::GetTargets(*w);
    // The order must match the indices of the first four parameters, because the loop compares i
    // with c.idx. For bypass no i matches, so all four targets must stay at their defaults and the
    // NaN in the table is never compared.
    const double targets[4] = {t.gain, t.low, t.high, t.output};
    const double defaults[4] = {1.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(targets[i], i == c.idx ? c.target : defaults[i]) << "target " << i;
  }
  // The listed decimal values of the extremes.
  EXPECT_NEAR(std::pow(10.0, -30.0 / 20.0), 0.0316227766, 1e-10);
  EXPECT_NEAR(std::pow(10.0, 15.0 / 20.0), 5.62341325, 1e-8);
}

TEST(WexanParams, AContinuousValueBetweenStepsIsKept)
{
  auto w = WexanProbe::Make();
  WexanProbe::SetNormalized(*w, kGain, 0.123456);
  // This is -22.59264, where rounding to the 0.01 step would give -22.59.
  EXPECT_EQ(w->GetParam(kGain)->Value(), -30.0 + 60.0 * 0.123456);
  WexanProbe::SetNormalized(*w, kLow, 0.501);
  // About 0.0006, less than one step away from 0, so rounding would lose the change altogether.
  EXPECT_EQ(WexanProbe::GetTargets(*w).low, -0.3 + 0.6 * 0.501);
}

TEST(WexanParams, OtherIndicesAndResetChangeNoTarget)
{
  auto w = WexanProbe::Make();
  // With gain away from its default, a Reset that put the targets back to their defaults would
  // show in the comparison.
  WexanProbe::SetValue(*w, kGain, 6.0);
  const auto before = WexanProbe::ChainState(*w);
  w->GetParam(kBypass)->Set(1.0);
  // Bypass has no target, and the other three indices lie outside the table; the hook must ignore
  // them all. The casts give the list a single element type, which the loop needs.
  for (int idx : {int(kBypass), int(kNumParams), 99, -1}) w->OnParamChange(idx);
  w->Reset();
  EXPECT_EQ(WexanProbe::ChainState(*w), before);
}

TEST(WexanParams, ALevelThatIsNotANumberKeepsItsTarget)
{
  auto w = WexanProbe::Make();
  // Targets other than the default 1.0 come first, so keeping the last good one (about 1.995 for 6
  // dB) differs from falling back to the default.
  WexanProbe::SetValue(*w, kGain, 6.0);
  WexanProbe::SetValue(*w, kOutput, -3.0);
  WexanProbe::SetValue(*w, kGain, kNaN);
  WexanProbe::SetValue(*w, kOutput, kNaN);
  EXPECT_TRUE(std::isnan(w->GetParam(kGain)->Value()));  // the parameter holds what was restored
  const auto t = WexanProbe::GetTargets(*w);
  EXPECT_EQ(t.gain, std::pow(10.0, 6.0 / 20.0));
  EXPECT_EQ(t.output, std::pow(10.0, -3.0 / 20.0));
}

TEST(WexanParams, DisplayTexts)
{
  auto w = WexanProbe::Make();
  struct Case
  {
    int idx;
    double value;
    // Says how to read the value: normalized 0.75 for gain is first mapped to 15, while a plain
    // value is formatted as it is. Bypass text drops the fraction instead of rounding, so 0.7
    // shows "0" and -0.5 shows "0" without a sign. 3e9 is there because it does not fit a 32-bit
    // int.
    bool normalized;
    const char* text;
  } cases[] = {
      {kGain, 0.0, false, "0.00"},     {kGain, 0.75, true, "15.00"},   {kGain, 0.5, true, "0.00"},
      {kLow, -0.3, false, "-0.30"},    {kHigh, 0.123, false, "0.12"},  {kOutput, 1.0, true, "15.00"},
      {kBypass, 1.0, true, "1"},       {kBypass, 0.7, true, "0"},      {kBypass, 0.0, false, "0"},
      {kBypass, 0.7, false, "0"},      {kBypass, -0.5, false, "0"},    {kBypass, 3e9, false, "3000000000"},
      {kBypass, -3e9, false, "-3000000000"},
  };
  for (const Case& c : cases)
  {
    char text[IParam::kDisplayLen];
    w->GetParam(c.idx)->GetDisplayForHost(c.value, c.normalized, text);
    EXPECT_STREQ(text, c.text) << c.idx << " " << c.value;
  }
  // Values no host should send still give a bounded text.
  for (double v : {kNaN, HUGE_VAL, 1e308})
    for (int idx : {kGain, kBypass})
    {
      char text[IParam::kDisplayLen];
      // Leaves no zero byte in the buffer, so the terminator found below must come from the call
      // and not from leftover memory.
      std::memset(text, 'x', sizeof text);
      w->GetParam(idx)->GetDisplayForHost(v, false, text);
      EXPECT_LT(std::strlen(text), sizeof text);
    }
}

TEST(IParam, InitRules)
{
  struct Case
  {
    double step;
    // The decimals needed to show the step, at most six: 0.25 needs two, and 1e-7 would need seven
    // but gets six.
    int precision;
  } steps[] = {{1.0, 0}, {0.5, 1}, {0.1, 1}, {0.01, 2}, {0.001, 3}, {0.25, 2}, {1e-7, 6}, {0.3, 1}};
  for (const Case& c : steps)
  {
    IParam p;
    p.InitDouble("p", 0.0, 0.0, 10.0, c.step);
    EXPECT_EQ(p.GetPrecision(), c.precision) << c.step;
  }

  IParam narrow;  // the range is at least one step wide
  // The maximum is raised to min + step when the range is narrower: 1.0 + 0.5 = 1.5. The integer
  // case below starts with its maximum under its minimum and ends at 3 + 1 = 4.
  narrow.InitDouble("p", 0.0, 1.0, 1.0, 0.5, "", "", 0.0);
  EXPECT_EQ(narrow.GetMax(), 1.5);
  EXPECT_EQ(narrow.GetShape(), 1.0);  // shape 0 leaves the shape alone
  IParam narrowInt;
  narrowInt.InitInt("i", 3, 3, 2);
  EXPECT_EQ(narrowInt.GetMax(), 4.0);
  EXPECT_EQ(narrowInt.Value(), 3.0);

  IParam shaped;
  // With shape 2 the normalized number is squared before scaling: 0.5 gives 4 * 0.25 = 1, and 2.0
  // gives 4 * 4 = 16. The way back takes the root, so 1 / 4 returns 0.5.
  shaped.InitDouble("s", 0.0, 0.0, 4.0, 0.01, "", "", 2.0);
  shaped.SetNormalized(0.5);
  EXPECT_EQ(shaped.Value(), 1.0);
  EXPECT_EQ(shaped.GetNormalized(), 0.5);
  EXPECT_EQ(shaped.GetNonNormalized(2.0), 16.0);  // not bounded
  EXPECT_EQ(shaped.GetNormalized(9.0), 1.0);      // bounded
  EXPECT_EQ(shaped.GetNormalized(-9.0), 0.0);

  IParam counted;  // integer kinds round to whole steps, halves upwards
  counted.InitInt("c", 0, 0, 10);
  // 0.25 of 10 is 2.5, a half, which goes up to 3; 0.24 gives 2.4 and goes down to 2.
  counted.SetNormalized(0.25);
  EXPECT_EQ(counted.Value(), 3.0);
  counted.SetNormalized(0.24);
  EXPECT_EQ(counted.Value(), 2.0);

  // Longer than the texts an IParam keeps: name, label and group are each cut to 31 characters
  // rather than refused.
  const std::string longText(40, 'n');
  IParam named;
  named.InitDouble(longText.c_str(), 0, 0, 1, 0.1, longText.c_str(), longText.c_str());
  EXPECT_EQ(std::string(named.GetNameForHost()), std::string(31, 'n'));
  EXPECT_EQ(std::string(named.GetLabelForHost()), std::string(31, 'n'));
  EXPECT_EQ(std::string(named.GetParamGroupForHost()), std::string(31, 'n'));
}

}  // namespace
