// The built bundle's editor in a real X11 window: the test is the host. It makes the parent
// window and the run loop, attaches the view, moves the real pointer with XTest and checks what
// reaches the plug-in and the host, and what the window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/editor/PngRead.h"
#include "tests/editor/HostWindow.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/keysym.h>

using namespace Steinberg;
using Edit = testhost::RecordingHandler::Edit;

namespace {

using hostwindow::kH;
using hostwindow::kW;

// The panel as it should look for the given control values, built from the bundle's images.
struct Expected {
  RawImage bg, strips[5];
  bool Load(const std::string& resources) {
    const char* names[5] = {"GAIN.png", "LOW.png", "HIGH.png", "OUT.png", "BY.png"};
    if (!ReadPng(resources + "/BG.png", &bg)) return false;
    for (int i = 0; i < 5; ++i)
      if (!ReadPng(resources + "/" + names[i], &strips[i])) return false;
    return true;
  }
  std::vector<uint32_t> Compose(const double values[5]) const {
    std::vector<uint32_t> out(bg.px);
    const int left[5] = {63, 321, 582, 839, 494}, top[5] = {34, 34, 34, 34, 154};
    for (int i = 0; i < 5; ++i) {
      const int n = i == 4 ? 2 : 61;
      const int frame = (int)std::min<double>(n - 1, std::max(0.0, std::trunc((n - 1) * values[i] + 0.5)));
      const RawImage& s = strips[i];
      const int fh = s.h / n;
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < s.w; ++x) {
          const uint32_t sp = s.at(x, frame * fh + y);
          uint32_t& dp = out[(size_t)(top[i] + y) * kW + left[i] + x];
          const double a = (sp >> 24) / 255.0;
          uint32_t r = 0;
          for (int sh : {16, 8, 0})
            r |= (uint32_t)std::lround(((sp >> sh) & 0xff) * a + ((dp >> sh) & 0xff) * (1 - a)) << sh;
          dp = r;
        }
    }
    for (auto& p : out) p = (p & 0xffffff) | 0xff000000u;
    return out;
  }
};

// The shared host window, plus the one view these tests open, remove and reopen themselves.
class WindowTest : public hostwindow::HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string module = session.GetModule()->Path();
    resources = module.substr(0, module.rfind("/Contents/")) + "/Contents/Resources";
    ASSERT_TRUE(expected.Load(resources));
  }
  void TearDown() override {
    if (view) {
      view->removed();
      view->release();
      view = nullptr;
    }
    HostWindowTest::TearDown();
  }

  void Open() {
    view = plugin->controller->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->setFrame(&loop), kResultTrue);
    ASSERT_EQ(view->attached((void*)(uintptr_t)parent, kPlatformTypeX11EmbedWindowID), kResultOk);
    loop.Run(150);
  }
  void Click(int x, int y, unsigned b = 1) {
    Move(x, y);
    Button(b, true);
    Button(b, false);
  }
  void Key(KeySym k, bool down) {
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), down, CurrentTime);
    XSync(dpy, False);
  }
  // A block whose parameter changes come from the host.
  void HostSets(Vst::ParamID id, double v) {
    testhost::ParamChanges changes;
    changes.Add(id, {v});
    std::vector<std::vector<double>> in(2, std::vector<double>(64)), out = in;
    ASSERT_EQ(plugin->Process64(in, out, 64, &changes), kResultOk);
  }
  // The one editor window in the parent, or 0.
  Window EditorWindow() const {
    const std::vector<Window> w = EditorWindows();
    return w.size() == 1 ? w[0] : 0;
  }
  std::vector<uint32_t> Grab() {
    std::vector<uint32_t> px;
    const Window w = EditorWindow();
    if (!w) return px;
    XImage* img = XGetImage(dpy, w, 0, 0, kW, kH, AllPlanes, ZPixmap);
    if (!img) return px;
    px.resize((size_t)kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) px[(size_t)y * kW + x] = (uint32_t)XGetPixel(img, x, y) | 0xff000000u;
    XDestroyImage(img);
    return px;
  }
  void ExpectWindowShows(const double values[5], const char* what) {
    const std::vector<uint32_t> got = Grab(), want = expected.Compose(values);
    ASSERT_EQ(got.size(), want.size()) << what;
    int bad = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i] && bad++ == 0) {
        firstX = (int)(i % kW);
        firstY = (int)(i / kW);
      }
    if (bad) {
      const std::string path = std::string(::testing::TempDir()) + "/wexan-window-" + what + ".png";
      WritePng(path, kW, kH, got.data(), kW);
      ADD_FAILURE() << what << ": " << bad << " pixels differ, first at " << firstX << "," << firstY
                    << "; window saved to " << path;
    }
  }
  std::vector<Edit> TakeEdits() {
    std::vector<Edit> e;
    e.swap(plugin->handler.mEdits);
    return e;
  }

  IPlugView* view = nullptr;
  std::string resources;
  Expected expected;
};

Edit B(Vst::ParamID id) { return {Edit::kBegin, id, 0.0}; }
Edit P(Vst::ParamID id, double v) { return {Edit::kPerform, id, v}; }
Edit E(Vst::ParamID id) { return {Edit::kEnd, id, 0.0}; }

}  // namespace

TEST_F(WindowTest, ViewAnswersAsAnX11View) {
  EXPECT_EQ(plugin->controller->createView("other"), nullptr);
  EXPECT_EQ(plugin->controller->createView(nullptr), nullptr);
  view = plugin->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  ViewRect r;
  EXPECT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
  for (FIDString t : {kPlatformTypeNSView, kPlatformTypeHIView, kPlatformTypeHWND, "junk"})
    EXPECT_EQ(view->isPlatformTypeSupported(t), kResultFalse) << t;
  EXPECT_EQ(view->attached((void*)(uintptr_t)parent, kPlatformTypeNSView), kResultFalse);
  // Without a run loop from the frame or the host context nothing opens.
  EXPECT_EQ(view->attached((void*)(uintptr_t)parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_EQ(EditorWindow(), 0u);
  // A size from the host is stored; the editor keeps its own, and getSize keeps answering it.
  ViewRect other(10, 20, 500, 100);
  EXPECT_EQ(view->onSize(&other), kResultOk);
  r = ViewRect(1, 2, 3, 4);
  EXPECT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, kW);
  EXPECT_EQ(r.bottom, kH);
  EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
}

TEST_F(WindowTest, RealPointerEventsEditAndTheWindowShowsThem) {
  HostSets(1, 0.0);  // Low to its minimum while no view is open
  Open();
  ASSERT_NE(EditorWindow(), 0u);
  EXPECT_EQ(loop.events.size(), 1u);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(loop.timers.begin()->second.interval, 40u);
  double values[5] = {0.5, 0.0, 0.5, 0.5, 0.0};
  ExpectWindowShows(values, "opened");
  TakeEdits();

  // Drag the Gain knob up by 60 pixels: an eighth of a sweep.
  Move(123, 100);
  Button(1, true);
  for (int y = 90; y >= 40; y -= 10) Move(123, y);
  Button(1, false);
  std::vector<Edit> edits = TakeEdits();
  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front(), B(0));
  EXPECT_EQ(edits.back(), E(0));
  // Six moves of 10 pixels, each adding 10 / 480 (not exact in binary).
  EXPECT_EQ(edits.size(), 8u);
  EXPECT_EQ(edits[edits.size() - 2].kind, Edit::kPerform);
  EXPECT_NEAR(edits[edits.size() - 2].value, 0.625, 1e-12);
  EXPECT_EQ(plugin->GetNormalized(0), edits[edits.size() - 2].value);
  values[0] = 0.625;

  // A wheel step up on Low, then one with Control held on High.
  Move(381, 94);
  Button(4, true);
  Button(4, false);
  Move(642, 94);
  Key(XK_Control_L, true);
  Button(5, true);
  Button(5, false);
  Key(XK_Control_L, false);
  EXPECT_EQ(TakeEdits(), (std::vector<Edit>{B(1), P(1, 0.01), E(1), B(2), P(2, 0.499), E(2)}));
  values[1] = 0.01;
  values[2] = 0.499;

  // The switch: one click on.
  Click(509, 174);
  EXPECT_EQ(TakeEdits(), (std::vector<Edit>{B(4), P(4, 1.0), E(4)}));
  EXPECT_EQ(plugin->GetPlain(4), 1.0);
  values[4] = 1.0;

  // Right click on Output: the host's menu for parameter 3 at the pointer; no edit.
  Click(899, 94, 3);
  EXPECT_TRUE(TakeEdits().empty());
  ASSERT_EQ(plugin->handler.mMenuRequests.size(), 1u);
  EXPECT_EQ(plugin->handler.mMenuRequests[0].param, 3u);
  EXPECT_EQ(plugin->handler.mMenuRequests[0].view, view);
  EXPECT_EQ(plugin->handler.mMenu.mPopups, (std::vector<std::pair<int32, int32>>{{899, 94}}));

  // A host change while open.
  HostSets(3, 0.25);
  values[3] = 0.25;
  loop.Run(120);
  ExpectWindowShows(values, "edited");

  // Double click on Gain: back to its default, inside the second click's edit.
  Move(123, 94);
  loop.Run(450);  // well apart from the drag's press
  Button(1, true);
  Button(1, false);
  Button(1, true);
  Button(1, false);
  EXPECT_EQ(TakeEdits(), (std::vector<Edit>{B(0), E(0), B(0), P(0, 0.5), E(0)}));
  values[0] = 0.5;
  loop.Run(120);
  ExpectWindowShows(values, "double-clicked");
  EXPECT_GT(loop.ticks, 10);

  // Closing unregisters both handlers and takes the window away; the editor keeps its values.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(loop.events.empty());
  EXPECT_TRUE(loop.timers.empty());
  XSync(dpy, False);
  EXPECT_EQ(EditorWindow(), 0u);
  view->release();
  view = nullptr;
  Open();
  ExpectWindowShows(values, "reopened");
}

TEST_F(WindowTest, ViewOutlivesTheHostsReference) {
  Open();
  // The host lets go of the plug-in first; the view still works, and its release ends it.
  plugin.reset();
  Click(509, 174);
  loop.Run(100);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(view->release(), 0u);
  view = nullptr;
}

TEST_F(WindowTest, BadOrVanishedHostWindowsAreSurvived) {
  view = plugin->controller->createView("editor");
  ASSERT_NE(view, nullptr);
  view->setFrame(&loop);
  // No such window: nothing opens, nothing registered.
  EXPECT_EQ(view->attached((void*)(uintptr_t)0x7ffffff0, kPlatformTypeX11EmbedWindowID), kResultFalse);
  EXPECT_TRUE(loop.events.empty());
  EXPECT_TRUE(loop.timers.empty());
  // The host destroys its window before removing the view; drawing and closing go on unharmed.
  ASSERT_EQ(view->attached((void*)(uintptr_t)parent, kPlatformTypeX11EmbedWindowID), kResultOk);
  loop.Run(60);
  XDestroyWindow(dpy, parent);
  XSync(dpy, False);
  parent = 0;
  HostSets(0, 0.9);
  loop.Run(120);
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_TRUE(loop.timers.empty());
}
