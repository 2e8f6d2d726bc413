// wexan-editor-shot: opens the bundle's editor in a window on the X display, as a host does
// (dlopen, VST3 IPlugView, the host's run loop), with the knobs at a few settings of their
// range, and writes what the window shows to a PNG file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/editor/PngRead.h"
#include "tests/host/HostRunLoop.h"
#include "tests/host/TestHost.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include "tests/host/HostDisplay.h"
#include <X11/Xutil.h>

using namespace Steinberg;

namespace {

const int kW = 1016, kH = 200;

const char* kUsage =
    "usage: wexan-editor-shot [--bundle PATH] OUT.png\n"
    "  opens the editor on $DISPLAY and writes the window's pixels to OUT.png\n";

[[noreturn]] void Fail(const std::string& message, int code = 1) {
  fprintf(stderr, "wexan-editor-shot: %s\n", message.c_str());
  exit(code);
}

// A block whose parameter change comes from the host.
void HostSets(testhost::Plugin& plugin, Vst::ParamID id, double v) {
  testhost::ParamChanges changes;
  changes.Add(id, {v});
  std::vector<std::vector<double>> in(2, std::vector<double>(64)), out = in;
  if (plugin.Process64(in, out, 64, &changes) != kResultOk) Fail("process failed");
}

// The one child of the host's window: the editor's.
Window EditorWindow(Display* dpy, Window parent) {
  Window root, par, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy, parent, &root, &par, &children, &n);
  const Window w = n == 1 ? children[0] : 0;
  if (children) XFree(children);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bundle = testhost::DefaultBundlePath(), out;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--bundle") && i + 1 < argc)
      bundle = argv[++i];
    else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
      fputs(kUsage, stdout);
      return 0;
    } else if (argv[i][0] != '-' && out.empty())
      out = argv[i];
    else
      Fail(std::string("unexpected argument '") + argv[i] + "'\n" + kUsage, 2);
  }
  if (out.empty()) Fail(std::string("no output file\n") + kUsage, 2);

  Display* dpy = testhost::OpenHostDisplay();
  if (!dpy) Fail("cannot open the X display (is DISPLAY set?)");
  bool ok = false;
  {
    testhost::Session session(bundle);
    if (!session.Ok()) Fail(session.Error());
    std::unique_ptr<testhost::Plugin> plugin = session.NewPlugin();
    if (!plugin || plugin->Start(48000.0, 256) != kResultOk) Fail("cannot start an instance");

    const Window parent = testhost::OpenParentWindow(dpy, kW, kH);

    // Gain +9 dB, Low and High a little off centre, Output at 0 dB.
    HostSets(*plugin, 0, 0.65);
    HostSets(*plugin, 1, 0.6);
    HostSets(*plugin, 2, 0.35);
    HostSets(*plugin, 3, 0.5);

    testhost::RunLoop loop;
    IPlugView* view = plugin->controller->createView("editor");
    if (!view) Fail("no editor view");
    view->setFrame(&loop);
    if (view->attached((void*)(uintptr_t)parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
      Fail("the editor did not open");
    loop.Run(270);  // the first exposure and a few redraw ticks

    std::vector<uint32_t> px;
    if (const Window w = EditorWindow(dpy, parent))
      if (XImage* img = XGetImage(dpy, w, 0, 0, kW, kH, AllPlanes, ZPixmap)) {
        px.resize((size_t)kW * kH);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) px[(size_t)y * kW + x] = (uint32_t)XGetPixel(img, x, y) | 0xff000000u;
        XDestroyImage(img);
      }
    view->removed();
    view->release();
    plugin.reset();
    XDestroyWindow(dpy, parent);
    XSync(dpy, False);
    if (px.empty()) Fail("cannot read the editor's window");
    ok = WritePng(out, kW, kH, px.data(), kW);
  }
  XCloseDisplay(dpy);
  if (!ok) Fail("cannot write " + out);
  printf("%s\n", out.c_str());
  return 0;
}
