// The editor's X error handler as a host meets it. Xlib has one error handler per process; the
// host installs its own, loads the bundle with dlopen, opens and closes editors through
// IPlugView, unloads the module (ModuleExit, dlclose) and then makes an X error of its own: its
// own handler must be the one called. Each case runs in a child process, since a handler left
// pointing into an unloaded module ends the process, and one that calls itself hangs it.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/host/HostRunLoop.h"
#include "tests/host/TestHost.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include "tests/editor/NeedX.h"

using namespace Steinberg;

namespace {

const int kW = 1016, kH = 200;
const Window kNoSuchWindow = 0x7ffffff0;

// ---- the host's side, in the child process -------------------------------------------------

int gFailures = 0;
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      ++gFailures;                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                          \
  } while (0)

// Every call of the host's handlers, in order: 'H' for the host's own, 'L' for the one that
// a library of the host installs later over the module's.
std::string gCalls;
unsigned char gLastCode = 0;
XErrorHandler gBeforeLibrary = nullptr;  // what the library's handler found and passes on to

int HostHandler(Display*, XErrorEvent* e) {
  gCalls += 'H';
  gLastCode = e->error_code;
  return 0;
}
int LibraryHandler(Display* d, XErrorEvent* e) {
  gCalls += 'L';
  return gBeforeLibrary ? gBeforeLibrary(d, e) : 0;
}

// Xlib has no query for the handler: set one and put the old one straight back.
XErrorHandler CurrentHandler() {
  const XErrorHandler h = XSetErrorHandler(HostHandler);
  XSetErrorHandler(h);
  return h;
}

// A routine X error on the host's own connection; answers which handlers saw it.
std::string ProvokeError(Display* dpy) {
  gCalls.clear();
  gLastCode = 0;
  XWindowAttributes a;
  XGetWindowAttributes(dpy, kNoSuchWindow, &a);
  XSync(dpy, False);
  if (!gCalls.empty()) CHECK(gLastCode == BadWindow);
  return gCalls;
}

bool ModuleIsLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// The loaded module with instances whose editors open in windows of the host.
struct Host {
  Display* dpy;
  std::unique_ptr<testhost::Session> session;
  std::string path;
  testhost::RunLoop loop;
  struct Editor {
    std::unique_ptr<testhost::Plugin> plugin;
    Window parent = 0;
    IPlugView* view = nullptr;
  };
  std::vector<Editor> editors;

  explicit Host(Display* d) : dpy(d) {}
  ~Host() { Unload(); }

  bool Load() {
    session.reset(new testhost::Session());
    if (!session->Ok()) {
      fprintf(stderr, "%s\n", session->Error().c_str());
      return false;
    }
    path = session->GetModule()->Path();
    return true;
  }
  void* FactoryAddress() { return session->GetModule()->Symbol("GetPluginFactory"); }

  // A new instance with its editor open in a new window of the host.
  bool Open() {
    Editor e;
    e.plugin = session->NewPlugin();
    if (!e.plugin || e.plugin->Start(48000.0, 256) != kResultOk) return false;
    e.parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, kW, kH, 0, 0, 0);
    XMapWindow(dpy, e.parent);
    XSync(dpy, False);
    e.view = e.plugin->controller->createView("editor");
    if (!e.view || e.view->setFrame(&loop) != kResultTrue ||
        e.view->attached((void*)(uintptr_t)e.parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
      return false;
    editors.push_back(std::move(e));
    loop.Run(80);
    return true;
  }
  // The host takes the window of editor i away while its view is still attached.
  void DestroyParent(size_t i) {
    XDestroyWindow(dpy, editors[i].parent);
    XSync(dpy, False);
    editors[i].parent = 0;
  }
  // A host change that makes editor i draw.
  void Redraw(size_t i, double gain) {
    testhost::ParamChanges changes;
    changes.Add(0, {gain});
    std::vector<std::vector<double>> in(2, std::vector<double>(64)), out = in;
    editors[i].plugin->Process64(in, out, 64, &changes);
    loop.Run(120);
  }
  void Close(size_t i) {
    Editor& e = editors[i];
    if (e.view) {
      e.view->removed();
      e.view->release();
      e.view = nullptr;
    }
    e.plugin.reset();
    if (e.parent) XDestroyWindow(dpy, e.parent);
    XSync(dpy, False);
    e.parent = 0;
  }
  // Closes every editor, removes the instances, then ModuleExit and dlclose.
  void Unload() {
    for (size_t i = 0; i < editors.size(); ++i) Close(i);
    editors.clear();
    session.reset();
  }
};

// Runs one case in a child process: 0 when every check held.
int RunCase(const std::function<void(Host&)>& body) {
  Display* dpy = testhost::OpenHostDisplay();
  if (!dpy) {
    fprintf(stderr, "no X display in the child\n");
    return 2;
  }
  XSetErrorHandler(HostHandler);
  {
    Host host(dpy);
    body(host);
  }
  XCloseDisplay(dpy);
  return gFailures ? 1 : 0;
}

// ---- the test, in the parent ---------------------------------------------------------------

class XErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display* d = testhost::OpenHostDisplay();
    WEXAN_NEED_X(d, "no X display");
    XCloseDisplay(d);
  }

  // Forks, runs the case in the child and waits for it a bounded time.
  void InChild(const std::function<void(Host&)>& body) {
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(RunCase(body));
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "the host hung";
    }
    ASSERT_FALSE(WIFSIGNALED(status)) << "the host died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "checks failed in the host (see above)";
  }
};

}  // namespace

// Two editors: the module's handler is in place while either is open, keeps the editor's own
// errors from the host and passes the host's on to it; the host's is back once both are closed.
TEST_F(XErrorHandlerTest, HostsHandlerIsBackOnceNoEditorIsOpen) {
  InChild([](Host& host) {
    CHECK(host.Load());
    CHECK(ProvokeError(host.dpy) == "H");
    CHECK(host.Open());
    CHECK(host.Open());
    CHECK(CurrentHandler() != HostHandler);
    CHECK(ProvokeError(host.dpy) == "H");
    // The host destroys editor 0's window under it: the editor's requests on its own connection
    // now fail, which neither ends the host nor reaches the host's handler.
    gCalls.clear();
    host.DestroyParent(0);
    host.Redraw(0, 0.9);
    host.Close(0);
    CHECK(gCalls.empty());
    CHECK(CurrentHandler() != HostHandler);
    host.Close(1);
    CHECK(CurrentHandler() == HostHandler);
    host.Unload();
    CHECK(!ModuleIsLoaded(host.path));
    CHECK(ProvokeError(host.dpy) == "H");
  });
}

// A module loaded again, likely at the same address, opens its editor again: the host's
// handler is called while it is open and after the second unload.
TEST_F(XErrorHandlerTest, ReloadedModuleLeavesTheHostsHandlerAlone) {
  InChild([](Host& host) {
    CHECK(host.Load());
    void* first = host.FactoryAddress();
    CHECK(host.Open());
    host.Unload();
    CHECK(!ModuleIsLoaded(host.path));
    CHECK(host.Load());
    fprintf(stderr, "module loaded again at %s address\n", host.FactoryAddress() == first ? "the same" : "another");
    CHECK(host.Open());
    CHECK(ProvokeError(host.dpy) == "H");
    host.Unload();
    CHECK(!ModuleIsLoaded(host.path));
    CHECK(CurrentHandler() == HostHandler);
    CHECK(ProvokeError(host.dpy) == "H");
  });
}

// A library of the host installs its handler over the module's while an editor is open, and
// passes errors on to the one it found. The module cannot take its handler out of that chain,
// so it leaves the library's in place and stays loaded: after the host's unload, the library's
// handler, then the host's, see the host's next error.
TEST_F(XErrorHandlerTest, HandlerChainedOverTheModulesKeepsWorkingAfterUnload) {
  InChild([](Host& host) {
    CHECK(host.Load());
    CHECK(host.Open());
    gBeforeLibrary = XSetErrorHandler(LibraryHandler);
    CHECK(gBeforeLibrary != HostHandler);
    host.Unload();
    CHECK(CurrentHandler() == LibraryHandler);
    CHECK(ModuleIsLoaded(host.path));
    CHECK(ProvokeError(host.dpy) == "LH");
  });
}

// A host that traps errors around closing the editor (sets its own handler, closes, puts back
// the one it found, which is the module's): the module's handler is taken out at module exit.
TEST_F(XErrorHandlerTest, TrapAroundTheCloseIsUndoneAtModuleExit) {
  InChild([](Host& host) {
    CHECK(host.Load());
    CHECK(host.Open());
    const XErrorHandler found = XSetErrorHandler(LibraryHandler);
    host.Close(0);
    XSetErrorHandler(found);
    CHECK(ProvokeError(host.dpy) == "H");  // the module's handler passes it on
    host.Unload();
    CHECK(!ModuleIsLoaded(host.path));
    CHECK(CurrentHandler() == HostHandler);
    CHECK(ProvokeError(host.dpy) == "H");
  });
}
