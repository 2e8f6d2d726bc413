// Mouse gestures to parameter edits, as the host sees them.
#include "tests/editor/EditorFixture.h"

namespace {
const IMouseMod kLeft(true);
const IMouseMod kRight(false, true);
// Both fine-control modifiers keep the left button set, since a fine drag is still a left-button
// press with a key held.
const IMouseMod kShift(true, false, true);
const IMouseMod kCtrl(true, false, false, true);
using Calls = std::vector<HostCall>;
}  // namespace

// The host still gets a Begin and End pair, but with no Perform between them, because a press
// alone changes no value.
TEST_F(EditorTest, PressWithoutMoveOnlyBracketsAnEdit) {
  g->OnMouseDown(CX(kGainCtl), CY(kGainCtl), kLeft);
  g->OnMouseUp(CX(kGainCtl), CY(kGainCtl), kLeft);
  EXPECT_EQ(plug->calls, (Calls{Begin(0), End(0)}));
  EXPECT_EQ(Ctl(kGainCtl)->GetValue(), 0.5);
}

TEST_F(EditorTest, Drags) {
  // Screen y grows downward, so a negative dy raises the value: 0.25 with -240 px gains 240/480 =
  // 0.5 and ends at 0.75, while Shift or Ctrl cuts the gain to 240/4800 = 0.05, ending at 0.3. The
  // last two rows run past an end and are clamped: 0.9 + 0.5 would be 1.4.
  struct Case { double start; int dy; IMouseMod mod; double end; };
  // Frame height 120: 240 px is two frame heights, half a sweep (a twentieth when fine).
  const Case cases[] = {
      {0.25, -240, kLeft, 0.75}, {0.75, 240, kLeft, 0.25}, {0.25, -240, kShift, 0.3},
      {0.25, -240, kCtrl, 0.3},  {0.75, 240, kCtrl, 0.7},  {0.9, -240, kLeft, 1.0},
      {0.1, 240, kLeft, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " dy " << c.dy);
    HostSets(0, c.start);
    // One fixture serves all the rows, so the calls of the row before must go, or the count of
    // three below would not hold.
    plug->calls.clear();
    const int x = CX(kGainCtl), y = CY(kGainCtl);
    g->OnMouseDown(x, y, c.mod);
    g->OnMouseDrag(x, y, c.mod);  // no move: nothing
    // The 3 px sideways must not count: the expected ends follow from dy alone.
    g->OnMouseDrag(x + 3, y + c.dy, c.mod);
    g->OnMouseUp(x + 3, y + c.dy, c.mod);  // released off the knob: still ends its edit
    EXPECT_DOUBLE_EQ(Ctl(kGainCtl)->GetValue(), c.end);
    ASSERT_EQ(plug->calls.size(), 3u);
    EXPECT_EQ(plug->calls[0], Begin(0));
    EXPECT_EQ(plug->calls[1].kind, 'P');
    // Compared exactly, because the host must be sent the very double the control holds; only the
    // comparisons with the decimal c.end allow for rounding.
    EXPECT_EQ(plug->calls[1].value, Ctl(kGainCtl)->GetValue());
    EXPECT_EQ(plug->calls[2], End(0));
    EXPECT_DOUBLE_EQ(plug->GetParam(0)->GetNormalized(), c.end);
  }
}

TEST_F(EditorTest, AnEditorThatGoesDuringAPressEndsItsEdit) {
  g->OnMouseDown(CX(kLowCtl), CY(kLowCtl), kLeft);
  g->OnMouseDrag(CX(kLowCtl), CY(kLowCtl) - 48, kLeft);
  // From here on only plug is read, as g and its controls went with the editor. The End that
  // arrives now must come from the teardown, since no mouse release was sent.
  plug->AttachGraphics(nullptr);  // the old editor is deleted
  ASSERT_EQ(plug->calls.size(), 3u);
  EXPECT_EQ(plug->calls.front(), Begin(1));
  EXPECT_EQ(plug->calls.back(), End(1));
}

// From 0.5, 400 px up would give 0.5 + 400/480 = 1.33, which is held at 1.0. The surplus is not
// remembered: 12 px back down gives 0.975 at once, with no dead stretch to cross first. Two moves
// make two Performs, hence four calls.
TEST_F(EditorTest, DragPastTheEndLeavesItAtOnceOnTheWayBack) {
  const int x = CX(kOutputCtl), y = CY(kOutputCtl);
  g->OnMouseDown(x, y, kLeft);
  g->OnMouseDrag(x, y - 400, kLeft);
  EXPECT_EQ(Ctl(kOutputCtl)->GetValue(), 1.0);
  g->OnMouseDrag(x, y - 388, kLeft);
  EXPECT_DOUBLE_EQ(Ctl(kOutputCtl)->GetValue(), 1.0 - 12.0 / 480.0);
  g->OnMouseUp(x, y - 388, kLeft);
  EXPECT_EQ(plug->calls.front(), Begin(3));
  EXPECT_EQ(plug->calls.back(), End(3));
  EXPECT_EQ(plug->calls.size(), 4u);
}

TEST_F(EditorTest, Wheel) {
  // A whole notch is 0.01, or 0.001 when fine. Fractions are cut toward zero: -0.9 counts as no
  // notch and leaves 0.5, where rounding would have given 0.49.
  struct Case { float d; IMouseMod mod; double end; };
  const Case cases[] = {
      {1.0f, kLeft, 0.51}, {-1.0f, kLeft, 0.49}, {1.0f, kShift, 0.501},
      {-1.0f, kCtrl, 0.499}, {0.5f, kLeft, 0.5}, {-0.9f, kLeft, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d);
    HostSets(1, 0.5);
    plug->calls.clear();
    g->OnMouseWheel(CX(kLowCtl), CY(kLowCtl), c.mod, c.d);
    EXPECT_DOUBLE_EQ(Ctl(kLowCtl)->GetValue(), c.end);
    // A wheel step on a knob no press holds is an edit of its own, even when it adds nothing.
    EXPECT_EQ(plug->calls, (Calls{Begin(1), Perform(1, Ctl(kLowCtl)->GetValue()), End(1)}));
  }
}

TEST_F(EditorTest, WheelDuringAPressBelongsToThePressEdit) {
  const int x = CX(kHighCtl), y = CY(kHighCtl);
  g->OnMouseDown(x, y, kLeft);
  g->OnMouseWheel(x, y, kLeft, 1.0f);
  g->OnMouseUp(x, y, kLeft);
  EXPECT_EQ(plug->calls, (Calls{Begin(2), Perform(2, 0.51), End(2)}));
  // The press of a double click holds its edit too, though it takes no capture.
  plug->calls.clear();
  // The first half left the knob at 0.51, so Perform(2, 0.5) is the return to the default and the
  // wheel then adds its 0.01 to that. The single End comes from the release.
  g->OnMouseDblClick(x, y, kLeft);
  g->OnMouseWheel(x, y, kLeft, 1.0f);
  g->OnMouseUp(x, y, kLeft);
  EXPECT_EQ(plug->calls, (Calls{Begin(2), Perform(2, 0.5), Perform(2, 0.51), End(2)}));
}

TEST_F(EditorTest, WheelOnSwitchOrBackgroundDoesNothing) {
  g->OnMouseWheel(CX(kBypassCtl), CY(kBypassCtl), kLeft, 1.0f);
  // The knobs start at y 34 and the switch at 154, so (10, 10) can only reach the background.
  g->OnMouseWheel(10, 10, kLeft, 1.0f);
  EXPECT_TRUE(plug->calls.empty());
  EXPECT_EQ(Ctl(kBypassCtl)->GetValue(), 0.0);
}

TEST_F(EditorTest, DoubleClickGoesBackToTheDefault) {
  HostSets(0, 0.25);
  const int x = CX(kGainCtl), y = CY(kGainCtl);
  g->OnMouseDown(x, y, kLeft);
  g->OnMouseUp(x, y, kLeft);
  g->OnMouseDblClick(x, y, kLeft);
  g->OnMouseUp(x, y, kLeft);
  EXPECT_EQ(plug->calls, (Calls{Begin(0), End(0), Begin(0), Perform(0, 0.5), End(0)}));
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.0);
  // One entry only: the first click's empty Begin and End pair must not be reported as a change,
  // and neither must the value the host set.
  EXPECT_EQ(plug->changed, (std::vector<int>{0}));
}

TEST_F(EditorTest, TwoQuickSwitchClicksToggleTwice) {
  const int x = CX(kBypassCtl), y = CY(kBypassCtl);
  g->OnMouseDown(x, y, kLeft);
  g->OnMouseUp(x, y, kLeft);
  EXPECT_EQ(plug->GetParam(4)->Value(), 1.0);
  // The second quick click arrives as a double click instead of a press. A knob would reset on it,
  // but the switch has to toggle again, or fast clicking would lose every other click.
  g->OnMouseDblClick(x, y, kLeft);
  g->OnMouseUp(x, y, kLeft);
  EXPECT_EQ(Ctl(kBypassCtl)->GetValue(), 0.0);
  EXPECT_EQ(plug->GetParam(4)->Value(), 0.0);
  EXPECT_EQ(plug->calls, (Calls{Begin(4), Perform(4, 1.0), End(4), Begin(4), Perform(4, 0.0), End(4)}));
}

TEST_F(EditorTest, HostBypassOfPointThreeThenAClickStaysOff) {
  // The control keeps the raw 0.3 while the parameter snaps to 0.0. The click steps on from the
  // control's value, so 0.3 becomes 1.3 and wraps to 0.0, where a stored 0.0 would have gone to
  // 1.0.
  HostSets(4, 0.3);
  EXPECT_EQ(plug->GetParam(4)->Value(), 0.0);
  EXPECT_EQ(Ctl(kBypassCtl)->GetValue(), 0.3);
  EXPECT_EQ(FrameForValue(Ctl(kBypassCtl)->GetValue(), 2), 1);
  g->OnMouseDown(CX(kBypassCtl), CY(kBypassCtl), kLeft);
  g->OnMouseUp(CX(kBypassCtl), CY(kBypassCtl), kLeft);
  EXPECT_EQ(Ctl(kBypassCtl)->GetValue(), 0.0);  // 1.3 is past 1.001
  EXPECT_EQ(plug->calls, (Calls{Begin(4), Perform(4, 0.0), End(4)}));
}

TEST_F(EditorTest, RightClickAsksForTheHostMenuAndBeginsNoEdit) {
  const int x = CX(kHighCtl), y = CY(kHighCtl);
  g->OnMouseDown(x, y, kRight);
  g->OnMouseDrag(x, y - 50, kRight);  // the capture ended: no drag
  g->OnMouseUp(x, y - 50, kRight);
  EXPECT_EQ(plug->calls, (Calls{Menu(2, x, y)}));
  EXPECT_EQ(Ctl(kHighCtl)->GetValue(), 0.5);
  // The switch too; the background has no parameter and gets a plain press.
  plug->calls.clear();
  g->OnMouseDown(CX(kBypassCtl), CY(kBypassCtl), kRight);
  g->OnMouseUp(CX(kBypassCtl), CY(kBypassCtl), kRight);
  g->OnMouseDown(5, 190, kRight);
  g->OnMouseUp(5, 190, kRight);
  EXPECT_EQ(plug->calls, (Calls{Menu(4, CX(kBypassCtl), CY(kBypassCtl))}));
  EXPECT_EQ(Ctl(kBypassCtl)->GetValue(), 0.0);
}

TEST_F(EditorTest, RightClickOutsideVST3IsAPlainPress) {
  // Under this API the right button takes the same path as the left one, so an empty edit is
  // expected and no Menu call.
  Make(kAPIVST2);
  g->OnMouseDown(CX(kGainCtl), CY(kGainCtl), kRight);
  g->OnMouseUp(CX(kGainCtl), CY(kGainCtl), kRight);
  EXPECT_EQ(plug->calls, (Calls{Begin(0), End(0)}));
}

TEST_F(EditorTest, BackgroundPressesSendNothing) {
  // The points include the gap between Gain and Low, the panel's last pixel, and (494, 153), one
  // row above the switch's top left corner. The drag from (10, 10) ends at y -20, outside the
  // panel.
  const int points[][2] = {{10, 10}, {250, 100}, {508, 120}, {1015, 199}, {494, 153}};
  for (const auto& p : points) {
    g->OnMouseDown(p[0], p[1], kLeft);
    g->OnMouseDrag(p[0], p[1] - 30, kLeft);
    g->OnMouseUp(p[0], p[1] - 30, kLeft);
    g->OnMouseDblClick(p[0], p[1], kLeft);
    g->OnMouseUp(p[0], p[1], kLeft);
  }
  EXPECT_TRUE(plug->calls.empty());
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Ctl(i)->GetValue(), i == kBypassCtl ? 0.0 : 0.5);
}

TEST_F(EditorTest, HitTestEdgesAndOutsideThePanel) {
  // Left and top edges belong to a control, right and bottom do not: Gain covers x 63 to 182 of
  // its rectangle 63 to 183. Off the panel the answer is -1, not the background.
  struct Case { int x, y, control; };
  const Case cases[] = {
      {63, 34, kGainCtl}, {182, 153, kGainCtl}, {183, 100, kBg}, {62, 100, kBg}, {100, 154, kBg},
      {494, 154, kBypassCtl}, {523, 193, kBypassCtl}, {524, 193, kBg}, {-1, 5, -1}, {1016, 5, -1}, {5, 200, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(g->GetMouseControlIdx(c.x, c.y), c.control) << c.x << "," << c.y;
}

TEST_F(EditorTest, APressWithoutReleaseStillEndsItsEdit) {
  // A lost release: the next press ends the open edit before it begins its own.
  g->OnMouseDown(CX(kGainCtl), CY(kGainCtl), kLeft);
  g->OnMouseDown(CX(kLowCtl), CY(kLowCtl), kLeft);
  g->OnMouseUp(CX(kLowCtl), CY(kLowCtl), kLeft);
  g->OnMouseUp(CX(kLowCtl), CY(kLowCtl), kLeft);  // a stray release ends nothing
  // Order matters as well as number: End(0) has to stand before Begin(1), so that the two edits
  // never overlap.
  EXPECT_EQ(plug->calls, (Calls{Begin(0), End(0), Begin(1), End(1)}));
}
