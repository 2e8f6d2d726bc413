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
#include "tests/host/TestHost.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace hostwindow {

using Clock = std::chrono::steady_clock;
using namespace Steinberg;

const int kW = 1016, kH = 200;

// The host's frame and run loop: it calls the plug-in's handlers when their descriptor is
// readable and its timers when they are due.
class RunLoop : public testhost::HostObject<IPlugFrame, Linux::IRunLoop> {
 public:
  tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override {
    if (!h) return kInvalidArgument;
    h->addRef();
    events[h] = fd;
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override {
    if (!events.erase(h)) return kResultFalse;
    h->release();
    return kResultOk;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
    if (!h || ms == 0) return kInvalidArgument;
    h->addRef();
    timers[h] = {ms, Clock::now() + std::chrono::milliseconds(ms)};
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
    if (!timers.erase(h)) return kResultFalse;
    h->release();
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
    } else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
    } else {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }

  // Runs the loop for the given time, or until done() holds.
  void Run(int ms, const std::function<bool()>& done = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end && !(done && done())) {
      auto next = std::min(end, Clock::now() + std::chrono::milliseconds(5));
      for (auto& t : timers) next = std::min(next, t.second.due);
      std::vector<pollfd> fds;
      std::vector<Linux::IEventHandler*> owners;
      for (auto& e : events) {
        fds.push_back({e.second, POLLIN, 0});
        owners.push_back(e.first);
      }
      const int wait = (int)std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
      if (poll(fds.data(), fds.size(), wait) > 0)
        for (size_t i = 0; i < fds.size(); ++i)
          if ((fds[i].revents & POLLIN) && events.count(owners[i])) owners[i]->onFDIsSet(fds[i].fd);
      const auto now = Clock::now();
      for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->second.due <= now) {
          it->second.due = now + std::chrono::milliseconds(it->second.interval);
          it->first->onTimer();
          break;  // the handler may have changed the list
        }
    }
  }

  struct Timer {
    Linux::TimerInterval interval;
    Clock::time_point due;
  };
  std::map<Linux::IEventHandler*, Linux::FileDescriptor> events;
  std::map<Linux::ITimerHandler*, Timer> timers;
};

// Quick successive opens under a virtual server fail now and then: retry for a short while.
inline Display* OpenDisplay() {
  if (!getenv("DISPLAY")) return nullptr;
  const auto end = Clock::now() + std::chrono::seconds(5);
  for (;;) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    if (Clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A started instance of the bundle and a mapped parent window on the test's own connection.
class HostWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dpy = OpenDisplay();
    if (!dpy) {
      // In CI a missing display means the window tests did not run: that is a failure.
      const char* ci = getenv("CI");
      if (ci && strcmp(ci, "true") == 0) FAIL() << "no X display";
      GTEST_SKIP() << "no X display";
    }
    int ev, err, major, minor;
    ASSERT_TRUE(XTestQueryExtension(dpy, &ev, &err, &major, &minor)) << "no XTest";
    ASSERT_TRUE(session.Ok()) << session.Error();
    plugin = session.NewPlugin();
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin->Start(48000.0, 256), kResultOk);
    const int screen = DefaultScreen(dpy);
    parent = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, kW, kH, 0, 0, 0);
    XSelectInput(dpy, parent, StructureNotifyMask);
    XMapWindow(dpy, parent);
    for (XEvent e;;) {
      XNextEvent(dpy, &e);
      if (e.type == MapNotify) break;
    }
    XRaiseWindow(dpy, parent);
    XSync(dpy, False);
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
  RunLoop loop;
  std::vector<IPlugView*> views;  // removed and released at the end
};

}  // namespace hostwindow
