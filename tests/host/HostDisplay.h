#pragma once
// The host's connection to the X server, for the window tests and the screenshot tool. Include
// it after the SDK headers: Xlib's macros (None, Bool, Status ...) clash with them.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testhost {

// An X server that has just lost its last client resets and refuses connections for a moment
// (xvfb-run starts Xvfb that way), so the open is retried for up to waitMs. Null without
// $DISPLAY or when no connection could be had in that time.
inline Display* OpenHostDisplay(int waitMs = 5000) {
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    if (std::chrono::steady_clock::now() >= end) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A mapped, raised top-level window of the given size: the host's window for an editor.
inline Window OpenParentWindow(Display* d, int w, int h) {
  const Window parent =
      XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, (unsigned)w, (unsigned)h, 0, 0, 0);
  XSelectInput(d, parent, StructureNotifyMask);
  XMapWindow(d, parent);
  for (XEvent e;;) {
    XNextEvent(d, &e);
    if (e.type == MapNotify) break;
  }
  XRaiseWindow(d, parent);
  XSync(d, False);
  return parent;
}

// Under CI a missing display is a broken set-up, not a reason to skip.
inline bool UnderCI() {
  const char* ci = getenv("CI");
  return ci && *ci && strcmp(ci, "0") != 0 && strcmp(ci, "false") != 0;
}

}  // namespace testhost
