// Layout, values after construction, frame choice and the value path from the plug-in.
#include <cmath>
#include <limits>

#include "tests/editor/EditorFixture.h"

TEST_F(EditorTest, LayoutAndValuesAfterConstruction) {
  struct Row { int param; IRECT rect; double value, def; };
  const Row rows[] = {
      {-1, {0, 0, 1016, 200}, 0.0, -1.0},    {0, {63, 34, 183, 154}, 0.5, 0.5},
      {1, {321, 34, 441, 154}, 0.5, 0.5},    {2, {582, 34, 702, 154}, 0.5, 0.5},
      {3, {839, 34, 959, 154}, 0.5, 0.5},    {4, {494, 154, 524, 194}, 0.0, 0.0},
  };
  ASSERT_EQ(g->NControls(), 6);
  EXPECT_EQ(g->Width(), 1016);
  EXPECT_EQ(g->Height(), 200);
  EXPECT_EQ(g->FPS(), 25);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Ctl(i)->ParamIdx(), rows[i].param);
    EXPECT_EQ(Ctl(i)->GetRECT(), rows[i].rect);
    EXPECT_EQ(Ctl(i)->GetTargetRECT(), rows[i].rect);
    EXPECT_EQ(Ctl(i)->GetValue(), rows[i].value);
    EXPECT_EQ(Ctl(i)->GetDefaultValue(), rows[i].def);
  }
  EXPECT_EQ(Ctl(kBg)->GetBlend().mMethod, IChannelBlend::kBlendCopy);
  EXPECT_EQ(Ctl(kGainCtl)->GetBlend().mMethod, IChannelBlend::kBlendAlpha);
  EXPECT_NE(g->GetDrawBitmap(), nullptr);
  EXPECT_TRUE(plug->calls.empty());
}

TEST(FrameChoice, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case { double value; int n, frame; };
  const Case cases[] = {
      {0.0, 61, 1},  {0.5, 61, 31}, {1.0, 61, 61}, {1.0 / 120.0, 61, 2},
      {std::nextafter(1.0 / 120.0, 0.0), 61, 1},   {0.6, 61, 37},
      {-0.2, 61, 1}, {1.7, 61, 61}, {nan, 61, 1},  {1e300, 61, 61}, {-1e300, 61, 1},
      {0.49, 2, 1},  {0.5, 2, 2},   {0.3, 2, 1},   {0.0, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameForValue(c.value, c.n), c.frame) << "value " << c.value << " n " << c.n;
}

TEST_F(EditorTest, GainAtSixDecibelsIsFrame37) {
  plug->GetParam(0)->Set(6.0);
  plug->RedrawParamControls();  // plain values, normalised by the parameter
  EXPECT_EQ(Ctl(kGainCtl)->GetValue(), 0.6);
  EXPECT_EQ(FrameForValue(Ctl(kGainCtl)->GetValue(), 61), 37);
}

TEST_F(EditorTest, ValueFromPlugSetsValueAndDirtyButSendsNothing) {
  IRECT all;
  ASSERT_TRUE(g->RedrawDirty(&all));  // everything is dirty once, after attaching
  EXPECT_EQ(all, IRECT(0, 0, 1016, 200));
  IRECT none;
  EXPECT_FALSE(g->RedrawDirty(&none));

  HostSets(0, 0.8);  // no window open
  EXPECT_EQ(Ctl(kGainCtl)->GetValue(), 0.8);
  EXPECT_EQ(Ctl(kGainCtl)->GetDefaultValue(), 0.5);  // the default stays the first value
  IRECT area;
  ASSERT_TRUE(g->RedrawDirty(&area));
  EXPECT_EQ(area, IRECT(63, 34, 184, 155));  // grown one pixel right and down

  HostSets(0, 0.8);  // the same value again: not dirty
  EXPECT_FALSE(g->RedrawDirty(&area));
  // Out of range values are kept as they come.
  g->SetParameterFromPlug(3, 1.25, true);
  EXPECT_EQ(Ctl(kOutputCtl)->GetValue(), 1.25);
  EXPECT_TRUE(plug->calls.empty());
  EXPECT_TRUE(plug->changed.empty());
}

TEST(IControlValue, FirstPushSetsTheDefaultThenNaNStillCounts) {
  IKnobMultiControl knob(nullptr, 0, 0, 0, nullptr);
  EXPECT_EQ(knob.GetDefaultValue(), -1.0);
  knob.TakeDirty();
  knob.SetValueFromPlug(0.25);
  EXPECT_EQ(knob.GetValue(), 0.25);
  EXPECT_EQ(knob.GetDefaultValue(), 0.25);
  knob.SetValueFromPlug(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(knob.GetValue()));
  EXPECT_TRUE(knob.TakeDirty());
  knob.SetValueFromPlug(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(knob.TakeDirty());  // NaN never equals the stored value
  // The next user change clamps what the host left.
  knob.SetDirty(false);
  EXPECT_EQ(knob.GetValue(), 0.0);
  knob.SetValueFromPlug(3.0);
  knob.SetDirty(false);
  EXPECT_EQ(knob.GetValue(), 1.0);
}
