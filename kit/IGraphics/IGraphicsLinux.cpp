#include "kit/IGraphics/IGraphicsLinux.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "kit/LICE/lice.h"

namespace {
// Presses of button 1 that come this close in time and place make a double click.
const Time kDoubleClickMs = 400;
const int kDoubleClickPx = 4;

void ModuleAnchor() {}

// X errors on the editor's own connections (a host that destroyed its window before removing
// the view, a bad parent id) must not reach Xlib's default handler, which ends the process.
//
// The handler is process-wide and this module can be unloaded, so ours is only in place while
// an editor window of this module is open: the first open installs it, and the last close puts
// back the one it found. Errors on other connections go on to that one. If another handler has
// been installed over ours since, it may call ours as the one before it, so theirs is left in
// place and ours stays, passing every error on while no window is open. Module exit (ModuleExit,
// or the unload itself) tries once more to take ours out.
//
// While ours is installed the module holds a reference to itself, so that a host's dlclose
// cannot unmap a handler that Xlib or another handler can still call. Everything the handler
// reads has a trivial destructor: it stays callable after the module's static objects are gone.
struct WatchedConnection {
  Display* display;
  int errors;
  WatchedConnection* next;
};
std::mutex gErrorMutex;
WatchedConnection* gWatched = nullptr;  // the open windows' connections
XErrorHandler gPreviousHandler = nullptr;
bool gHandlerInstalled = false;

std::mutex gHoldMutex;  // taken before gErrorMutex, never inside the handler
void* gModuleHold = nullptr;

int OnXError(Display* d, XErrorEvent* e) {
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    for (WatchedConnection* c = gWatched; c; c = c->next)
      if (c->display == d) {
        ++c->errors;
        return 0;
      }
    previous = gPreviousHandler;
  }
  return previous ? previous(d, e) : 0;
}

// Under gErrorMutex. Puts back the handler that ours replaced, unless another went in over ours.
void RestoreHandler() {
  if (!gHandlerInstalled) return;
  // Xlib has no query for the current handler: set the old one and look at what was there.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current == OnXError)
    gHandlerInstalled = false;
  else
    XSetErrorHandler(current);
}

// Outside gErrorMutex: holds this module while its handler is installed, lets it go after.
// Letting go never unloads it here: the host that opened the window or calls ModuleExit still
// holds it.
void UpdateModuleHold() {
  std::lock_guard<std::mutex> hold(gHoldMutex);
  bool installed;
  {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    installed = gHandlerInstalled;
  }
  if (installed && !gModuleHold) {
    Dl_info info;
    if (dladdr((void*)&OnXError, &info) && info.dli_fname)
      gModuleHold = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  } else if (!installed && gModuleHold) {
    dlclose(gModuleHold);
    gModuleHold = nullptr;
  }
}

void WatchErrors(WatchedConnection* c) {
  {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    c->next = gWatched;
    gWatched = c;
    if (!gHandlerInstalled) {
      const XErrorHandler previous = XSetErrorHandler(OnXError);
      // Never our own: passing errors on to it would call ours forever.
      if (previous != OnXError) gPreviousHandler = previous;
      gHandlerInstalled = true;
    }
  }
  UpdateModuleHold();
}

void UnwatchErrors(WatchedConnection* c) {
  {
    std::lock_guard<std::mutex> lock(gErrorMutex);
    for (WatchedConnection** p = &gWatched; *p; p = &(*p)->next)
      if (*p == c) {
        *p = c->next;
        break;
      }
    if (!gWatched) RestoreHandler();
  }
  UpdateModuleHold();
}

int ErrorCount(const WatchedConnection* c) {
  std::lock_guard<std::mutex> lock(gErrorMutex);
  return c->errors;
}

void ReleaseHandler() {
  std::lock_guard<std::mutex> lock(gErrorMutex);
  RestoreHandler();
}

// A last try when the module is unloaded or the process ends (the hold above keeps a module
// whose handler is still installed from being unloaded).
struct ReleaseHandlerAtUnload {
  ~ReleaseHandlerAtUnload() { ReleaseHandler(); }
} gReleaseHandlerAtUnload;
}  // namespace

struct IGraphicsLinux::X11 {
  Display* display = nullptr;
  WatchedConnection watch{nullptr, 0, nullptr};  // while in the error handler's list
  Window window = 0;
  XImage* image = nullptr;  // wraps the drawing surface's memory
  bool canPut = false;      // the visual takes the surface's pixels as they are
  // The last press of button 1, for double clicks.
  Time lastPressTime = 0;
  int lastPressX = -1000, lastPressY = -1000;
  bool hadPress = false;
  // Exposed area collected until the last Expose of a series.
  int exL = 0, exT = 0, exR = 0, exB = 0;
  bool exposed = false;
};

IGraphicsLinux::IGraphicsLinux(IPlugBase* plug, int w, int h, int refreshFPS)
    : IGraphics(plug, w, h, refreshFPS) {}

IGraphicsLinux::~IGraphicsLinux() { CloseWindow(); }

std::string IGraphicsLinux::ModuleResourcePath() {
  Dl_info info;
  if (!dladdr((void*)&ModuleAnchor, &info) || !info.dli_fname) return "";
  // .../Name.vst3/Contents/x86_64-linux/Name.so -> .../Name.vst3/Contents/Resources
  std::string path = info.dli_fname;
  // A host that loaded the module by a relative path: make it absolute while it still resolves.
  if (path[0] != '/') {
    char* abs = realpath(path.c_str(), nullptr);
    if (!abs) return "";
    path = abs;
    free(abs);
  }
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  path.resize(slash);  // .../Contents/x86_64-linux
  slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  const std::string contents = path.substr(0, slash);
  if (contents.size() < 9 || contents.compare(contents.size() - 9, 9, "/Contents") != 0) return "";
  return contents + "/Resources";
}

LICE_IBitmap* IGraphicsLinux::OSLoadBitmap(int, const char* name) {
  // The base name alone, as a resource of type png: "resources/img/GAIN.png" (or ".PNG") is
  // GAIN.png among the resources.
  const char* slash = strrchr(name, '/');
  std::string base = slash ? slash + 1 : name;
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  const std::string dir = mResourcePath.empty() ? ModuleResourcePath() : mResourcePath;
  if (dir.empty()) return nullptr;
  return LICE_LoadPNG((dir + "/" + base + ".png").c_str());
}

bool IGraphicsLinux::WindowIsOpen() const { return mX && mX->window; }
unsigned long IGraphicsLinux::GetWindowID() const { return mX ? mX->window : 0; }
int IGraphicsLinux::ConnectionFD() const { return mX && mX->display ? ConnectionNumber(mX->display) : -1; }

void* IGraphicsLinux::OpenWindow(void* parent) {
  CloseWindow();
  if (!GetDrawBitmap()) PrepDraw();
  const Window parentWin = (Window)(uintptr_t)parent;
  if (!parentWin) return nullptr;
  std::unique_ptr<X11> x(new X11);
  x->display = XOpenDisplay(nullptr);
  if (!x->display) return nullptr;
  Display* d = x->display;
  x->watch.display = d;
  WatchErrors(&x->watch);
  const int screen = DefaultScreen(d);
  Visual* visual = DefaultVisual(d, screen);
  const int depth = DefaultDepth(d, screen);

  XSetWindowAttributes attrs;
  memset(&attrs, 0, sizeof attrs);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
  attrs.background_pixel = BlackPixel(d, screen);
  attrs.border_pixel = 0;
  attrs.colormap = DefaultColormap(d, screen);
  // Key events are not selected: they go on to the host's window.
  x->window = XCreateWindow(d, parentWin, 0, 0, (unsigned)Width(), (unsigned)Height(), 0, depth, InputOutput, visual,
                            CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &attrs);
  XSync(d, False);
  if (!x->window || ErrorCount(&x->watch) > 0) {  // e.g. no such parent window
    if (x->window) XDestroyWindow(d, x->window);
    XCloseDisplay(d);
    UnwatchErrors(&x->watch);
    return nullptr;
  }
  // The surface's words are 0xAARRGGBB; a 24- or 32-bit true-colour visual with the usual masks
  // takes them directly (the alpha byte is padding there, so the image is opaque).
  x->canPut = visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 &&
              visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
  LICE_IBitmap* surface = GetDrawBitmap();
  if (x->canPut) {
    x->image = XCreateImage(d, visual, (unsigned)depth, ZPixmap, 0, (char*)surface->getBits(),
                            (unsigned)surface->getWidth(), (unsigned)surface->getHeight(), 32,
                            surface->getRowSpan() * 4);
    if (x->image) {
      x->image->byte_order = LSBFirst;
      x->image->bitmap_bit_order = LSBFirst;
      XInitImage(x->image);
    } else {
      x->canPut = false;
    }
  }
  XMapWindow(d, x->window);
  XFlush(d);
  mX = std::move(x);
  return (void*)(uintptr_t)mX->window;
}

void IGraphicsLinux::CloseWindow() {
  if (!mX) return;
  std::unique_ptr<X11> x = std::move(mX);
  if (x->image) {
    x->image->data = nullptr;  // the surface owns the pixels
    XDestroyImage(x->image);
  }
  if (x->window) XDestroyWindow(x->display, x->window);
  // Closing syncs: errors it brings in still reach our handler.
  XCloseDisplay(x->display);
  UnwatchErrors(&x->watch);
}

void IGraphicsLinux::OnModuleExit() {
  // No window may outlive the module; the host may unload it next.
  ReleaseHandler();
  UpdateModuleHold();
}

void IGraphicsLinux::PutArea(int l, int t, int r, int b) {
  if (!mX || !mX->canPut) return;
  l = l < 0 ? 0 : l;
  t = t < 0 ? 0 : t;
  r = r > Width() ? Width() : r;
  b = b > Height() ? Height() : b;
  if (r <= l || b <= t) return;
  GC gc = DefaultGC(mX->display, DefaultScreen(mX->display));
  XPutImage(mX->display, mX->window, gc, mX->image, l, t, l, t, (unsigned)(r - l), (unsigned)(b - t));
}

void IGraphicsLinux::OnTimer() {
  if (!mX) return;
  ProcessEvents();
  if (!mX) return;
  IRECT area;
  if (RedrawDirty(&area)) PutArea(area.L, area.T, area.R, area.B);
  XFlush(mX->display);
}

void IGraphicsLinux::ProcessEvents() {
  while (mX && XPending(mX->display) > 0) {
    XEvent ev;
    XNextEvent(mX->display, &ev);
    HandleEvent(&ev);
  }
  if (mX) XFlush(mX->display);
}

namespace {
IMouseMod ModFromState(unsigned int state, bool right) {
  return IMouseMod(!right, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}
}  // namespace

void IGraphicsLinux::HandleEvent(void* event) {
  XEvent& ev = *static_cast<XEvent*>(event);
  X11& x = *mX;
  if (ev.xany.window != x.window) return;
  switch (ev.type) {
    case Expose: {
      const IRECT r(ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height);
      const IRECT u = x.exposed ? IRECT(x.exL, x.exT, x.exR, x.exB).Union(r) : r;
      x.exL = u.L; x.exT = u.T; x.exR = u.R; x.exB = u.B;
      x.exposed = true;
      if (ev.xexpose.count == 0) {
        x.exposed = false;
        Draw(u);
        PutArea(u.L, u.T, u.R, u.B);
      }
      break;
    }
    case ButtonPress: {
      const XButtonEvent& b = ev.xbutton;
      if (b.button == Button1) {
        const bool dbl = x.hadPress && b.time - x.lastPressTime <= kDoubleClickMs &&
                         abs(b.x - x.lastPressX) <= kDoubleClickPx && abs(b.y - x.lastPressY) <= kDoubleClickPx;
        x.hadPress = true;
        x.lastPressTime = b.time;
        x.lastPressX = b.x;
        x.lastPressY = b.y;
        if (dbl)
          OnMouseDblClick(b.x, b.y, ModFromState(b.state, false));
        else
          OnMouseDown(b.x, b.y, ModFromState(b.state, false));
      } else if (b.button == Button3) {
        x.hadPress = false;
        OnMouseDown(b.x, b.y, ModFromState(b.state, true));
      } else if (b.button == Button4 || b.button == Button5) {
        OnMouseWheel(b.x, b.y, ModFromState(b.state, false), b.button == Button4 ? 1.0f : -1.0f);
      }
      break;
    }
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      if (b.button == Button1 || b.button == Button3) OnMouseUp(b.x, b.y, ModFromState(b.state, b.button == Button3));
      break;
    }
    case MotionNotify: {
      // Only the newest position of a run of motion events matters.
      XEvent next;
      while (XPending(x.display) > 0) {
        XPeekEvent(x.display, &next);
        if (next.type != MotionNotify || next.xany.window != x.window) break;
        XNextEvent(x.display, &ev);
      }
      if (ev.xmotion.state & Button1Mask) OnMouseDrag(ev.xmotion.x, ev.xmotion.y, ModFromState(ev.xmotion.state, false));
      break;
    }
    default:
      break;
  }
}
