// The editor of a real Wexan, edits reaching the host's component handler through the VST3 layer.
#include "tests/plugin/WexanProbe.h"  // first: the VST3 layer's headers come before the SDK's

#include "kit/IGraphics/IGraphicsLinux.h"
#include "pluginterfaces/gui/iplugview.h"
#include "tests/editor/EditorFixture.h"
#include "tests/host/TestHost.h"

using Edit = testhost::RecordingHandler::Edit;
using Edits = std::vector<Edit>;

namespace {
Edit B(Steinberg::Vst::ParamID id) { return {Edit::kBegin, id, 0.0}; }
Edit P(Steinberg::Vst::ParamID id, double v) { return {Edit::kPerform, id, v}; }
Edit E(Steinberg::Vst::ParamID id) { return {Edit::kEnd, id, 0.0}; }
const IMouseMod kLeft(true), kRight(false, true);
}  // namespace

class Vst3EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This test program is no bundle: the module's image cache is filled from the sources
    // first, and Wexan's editor then takes its images from there.
    FakePlug primer;
    primer.AttachGraphics(MakeWexanEditor(&primer, "test", ImageDir().c_str()));
    w = WexanProbe::Make();
    g = w->GetGUI();
    ASSERT_NE(g, nullptr);
  }
  void Press(int x, int y, const IMouseMod& mod = kLeft) {
    g->OnMouseDown(x, y, mod);
    g->OnMouseUp(x, y, mod);
  }
  WexanProbe::Ptr w;
  IGraphics* g = nullptr;
  testhost::RecordingHandler handler;
};

TEST_F(Vst3EditTest, TheConstructorBuildsTheBoundPanel) {
  const int params[6] = {-1, kGain, kLow, kHigh, kOutput, kBypass};
  ASSERT_EQ(g->NControls(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g->GetControl(i)->ParamIdx(), params[i]);
    EXPECT_FALSE(g->GetControl(i)->GetRECT().Empty()) << i;
    EXPECT_EQ(g->GetControl(i)->GetDefaultValue(), i == 0 ? -1.0 : i == 5 ? 0.0 : 0.5);
  }
  EXPECT_STREQ(g->GetBundleID().c_str(), "com.corvellan.vst3.Wexan");
}

TEST_F(Vst3EditTest, GesturesReachTheComponentHandler) {
  w->setComponentHandler(&handler);
  g->OnMouseDown(123, 94, kLeft);
  g->OnMouseDrag(123, 34, kLeft);
  g->OnMouseUp(123, 34, kLeft);
  Press(509, 174);
  g->OnMouseWheel(642, 94, kLeft, -1.0f);
  EXPECT_EQ(handler.mEdits, (Edits{B(kGain), P(kGain, 0.625), E(kGain), B(kBypass), P(kBypass, 1.0), E(kBypass),
                                   B(kHigh), P(kHigh, 0.49), E(kHigh)}));
  EXPECT_EQ(w->GetParam(kGain)->Value(), 7.5);
  EXPECT_EQ(w->GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(w->getParamNormalized(kHigh), w->GetParam(kHigh)->GetNormalized());
  w->setComponentHandler(nullptr);
}

TEST_F(Vst3EditTest, WithoutAHandlerTheParameterStillChanges) {
  Press(509, 174);
  EXPECT_EQ(w->GetParam(kBypass)->Value(), 1.0);
}

TEST_F(Vst3EditTest, RightClickOpensTheHostMenuOnlyWithAViewAndIComponentHandler3) {
  w->setComponentHandler(&handler);
  Press(381, 94, kRight);  // no view yet: no menu
  EXPECT_TRUE(handler.mMenuRequests.empty());
  Steinberg::IPlugView* view = w->createView("editor");
  ASSERT_NE(view, nullptr);
  Press(381, 94, kRight);
  ASSERT_EQ(handler.mMenuRequests.size(), 1u);
  EXPECT_EQ(handler.mMenuRequests[0].view, view);
  EXPECT_TRUE(handler.mMenuRequests[0].hasParam);
  EXPECT_EQ(handler.mMenuRequests[0].param, (Steinberg::Vst::ParamID)kLow);
  EXPECT_EQ(handler.mMenu.mPopups, (std::vector<std::pair<Steinberg::int32, Steinberg::int32>>{{381, 94}}));
  EXPECT_EQ(handler.mMenu.RefCount(), 1);  // released after the popup
  handler.mOfferContextMenu = false;
  Press(381, 94, kRight);
  EXPECT_EQ(handler.mMenuRequests.size(), 2u);
  EXPECT_EQ(handler.mMenu.mPopups.size(), 1u);
  EXPECT_TRUE(handler.mEdits.empty());
  EXPECT_EQ(w->GetParam(kLow)->Value(), 0.0);
  view->release();
  w->setComponentHandler(nullptr);
}

TEST_F(Vst3EditTest, AViewHoldsTheInstance) {
  Steinberg::IPlugView* view = w->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(w->createView("Editor"), nullptr);
  Wexan* raw = w.release();
  EXPECT_EQ(raw->release(), 1u);  // the view's reference is left
  // Still alive: its editor answers.
  EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultOk);
  EXPECT_EQ(view->release(), 0u);  // and with it the instance goes
}

// A press still held when the host terminates the instance, or lets go of it without
// terminating: the host gets the endEdit while its handler is still there.
TEST_F(Vst3EditTest, APressStillHeldEndsWhenTheInstanceIsTerminatedOrDestroyed) {
  for (bool terminate : {true, false}) {
    SCOPED_TRACE(terminate ? "terminate" : "last release");
    testhost::RecordingHandler h;
    w->setComponentHandler(&h);
    g->OnMouseDown(123, 94, kLeft);
    g->OnMouseDrag(123, 34, kLeft);
    ASSERT_EQ(h.mEdits.size(), 2u);
    EXPECT_EQ(h.mEdits[0], B(kGain));
    Edits ended = h.mEdits;
    ended.push_back(E(kGain));
    if (terminate) {
      w->terminate();
      EXPECT_EQ(h.RefCount(), 1);  // released by terminate
      g->OnMouseUp(123, 34, kLeft);
    } else {
      w.reset();
    }
    EXPECT_EQ(h.mEdits, ended);
  }
}
