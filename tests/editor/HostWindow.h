#pragma once
// The host's side of the bundle's editor in a real X11 window: a parent window, the frame's
// run loop that calls the view's handlers, and the real pointer moved with XTest.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/host/HostRunLoop.h"
#include "tests/host/TestHost.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include "tests/editor/NeedX.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace hostwindow {

using Clock = std::chrono::steady_clock;
using namespace Steinberg;

const int kW = 1016, kH = 200;

// A started instance of the bundle and a mapped parent window on the test's own connection.
class HostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy = testhost::OpenHostDisplay();
    WEXAN_NEED_X(dpy, "no X display");
    int ev, err, major, minor;
    WEXAN_NEED_X(XTestQueryExtension(dpy, &ev, &err, &major, &minor), "no XTest extension");
    ASSERT_TRUE(session.Ok()) << session.Error();
    plugin = session.NewPlugin();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->Start(48000.0, 256), kResultOk);
    parent = testhost::OpenParentWindow(dpy, kW, kH);
  }
  void TearDown() override {
    if (dpy) {
      for (unsigned b : {1u, 4u, 5u}) XTestFakeButtonEvent(dpy, b, False, CurrentTime);
      XSync(dpy, False);
    }
    for (IPlugView* v : views) {
      v->removed();
      v->release();
    }
    views.clear();
    plugin.reset();
    if (dpy) {
      if (parent) XDestroyWindow(dpy, parent);
      XCloseDisplay(dpy);
    }
  }

  // A new view of the instance, opened in the parent window.
  IPlugView* Open() {
    IPlugView* view = plugin->controller->createView("editor");
    EXPECT_NE(view, nullptr);
    if (!view) return nullptr;
    views.push_back(view);
    EXPECT_EQ(view->setFrame(&loop), kResultTrue);
    EXPECT_EQ(view->attached((void*)(uintptr_t)parent, kPlatformTypeX11EmbedWindowID), kResultOk);
    loop.Run(150);
    return view;
  }
  // The host lets go of a view it opened.
  void Forget(IPlugView* view) {
    for (size_t i = 0; i < views.size(); ++i)
      if (views[i] == view) views.erase(views.begin() + (long)i);
  }
  void Move(int x, int y) {
    int rx, ry;
    Window child;
    XTranslateCoordinates(dpy, parent, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
    XSync(dpy, False);
    loop.Run(10);
  }
  void Button(unsigned b, bool down) {
    XTestFakeButtonEvent(dpy, b, down, CurrentTime);
    XSync(dpy, False);
    loop.Run(10);
  }
  // The editor windows in the parent, as the server has them now.
  std::vector<Window> EditorWindows() const {
    Window root, par, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy, parent, &root, &par, &children, &n))
      out.assign(children, children + n);
    if (children) XFree(children);
    return out;
  }

  Display* dpy = nullptr;
  Window parent = 0;
  testhost::Session session;
  std::unique_ptr<testhost::Plugin> plugin;
  testhost::RunLoop loop;
  std::vector<IPlugView*> views;  // removed and released at the end
};

}  // namespace hostwindow
