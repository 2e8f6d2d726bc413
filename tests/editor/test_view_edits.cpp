// A press on a knob of the bundle's editor, dragged and still held, when the view goes away:
// the host gets the endEdit of that press while the editor's window is still there.
#include "tests/editor/HostWindow.h"

using namespace Steinberg;
using Edit = testhost::RecordingHandler::Edit;
using hostwindow::HostWindowTest;

namespace {

Edit B(Vst::ParamID id) { return {Edit::kBegin, id, 0.0}; }
Edit E(Vst::ParamID id) { return {Edit::kEnd, id, 0.0}; }

// Notes which editor windows the server still has when an edit ends.
class WindowWatchingHandler : public testhost::RecordingHandler {
 public:
  tresult PLUGIN_API endEdit(Vst::ParamID id) override {
    if (windows) windowsAtEnd.push_back(windows());
    return RecordingHandler::endEdit(id);
  }
  std::function<std::vector<Window>()> windows;
  std::vector<std::vector<Window>> windowsAtEnd;
};

enum class Away { kRemoved, kSecondViewOpened, kViewReleasedUnremoved, kInstanceReleasedFirst };

const char* Name(Away a) {
  switch (a) {
    case Away::kRemoved: return "Removed";
    case Away::kSecondViewOpened: return "SecondViewOpened";
    case Away::kViewReleasedUnremoved: return "ViewReleasedUnremoved";
    case Away::kInstanceReleasedFirst: return "InstanceReleasedFirst";
  }
  return "";
}
void PrintTo(Away a, std::ostream* os) { *os << Name(a); }

class PressLeftOpen : public HostWindowTest, public ::testing::WithParamInterface<Away> {
 protected:
  WindowWatchingHandler handler;  // outlives the instance: TearDown releases it first
};

}  // namespace

TEST_P(PressLeftOpen, EndsWithTheSameIdBeforeTheWindowGoes) {
  handler.windows = [this] { return EditorWindows(); };
  plugin->controller->setComponentHandler(&handler);
  IPlugView* view = Open();
  ASSERT_NE(view, nullptr);
  const std::vector<Window> opened = EditorWindows();
  ASSERT_EQ(opened.size(), 1u);

  // Press on Gain and drag up; the button stays down.
  Move(123, 100);
  Button(1, true);
  for (int y = 90; y >= 60; y -= 10) Move(123, y);
  ASSERT_GE(handler.mEdits.size(), 2u);
  EXPECT_EQ(handler.mEdits.front(), B(0));
  EXPECT_EQ(handler.mEdits.back().kind, Edit::kPerform);
  const double dragged = handler.mEdits.back().value;
  const size_t held = handler.mEdits.size();

  switch (GetParam()) {
    case Away::kRemoved:
      EXPECT_EQ(view->removed(), kResultOk);
      break;
    case Away::kSecondViewOpened:
      ASSERT_NE(Open(), nullptr);
      break;
    case Away::kViewReleasedUnremoved:
      Forget(view);
      EXPECT_EQ(view->release(), 0u);
      break;
    case Away::kInstanceReleasedFirst:
      EXPECT_EQ(plugin->GetNormalized(0), dragged);
      plugin.reset();  // terminate, then the host's references go; the view keeps the instance
      break;
  }
  ASSERT_EQ(handler.mEdits.size(), held + 1);
  EXPECT_EQ(handler.mEdits.back(), E(0));
  ASSERT_EQ(handler.windowsAtEnd.size(), 1u);
  EXPECT_EQ(handler.windowsAtEnd[0], opened);

  // Letting go of the button afterwards ends nothing more.
  Button(1, false);
  loop.Run(60);
  EXPECT_EQ(handler.mEdits.size(), held + 1);
  // The first window is gone, except where only the instance went; a second view has its own.
  const bool stillOne = GetParam() == Away::kInstanceReleasedFirst || GetParam() == Away::kSecondViewOpened;
  EXPECT_EQ(EditorWindows().size(), stillOne ? 1u : 0u);
  if (plugin) {
    EXPECT_EQ(plugin->GetNormalized(0), dragged);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWayAViewGoes, PressLeftOpen,
                         ::testing::Values(Away::kRemoved, Away::kSecondViewOpened, Away::kViewReleasedUnremoved,
                                           Away::kInstanceReleasedFirst),
                         [](const ::testing::TestParamInfo<Away>& info) { return std::string(Name(info.param)); });
