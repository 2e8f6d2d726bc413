#pragma once
// The editor on Linux: an X11 child window of the host's window, driven by the host's run loop
// (the view registers a timer that calls OnTimer and a handler on ConnectionFD that calls
// ProcessEvents). X11 stays inside IGraphicsLinux.cpp.
#include <memory>
#include <string>

#include "kit/IGraphics/IGraphics.h"

class IGraphicsLinux : public IGraphics {
 public:
  IGraphicsLinux(IPlugBase* plug, int w, int h, int refreshFPS = 0);
  ~IGraphicsLinux() override;

  // parent is the host's X11 Window id. Opens a child window on a connection of its own;
  // returns the window id as a pointer, or nullptr when no window could be made. An open
  // window is closed first.
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool WindowIsOpen() const;
  unsigned long GetWindowID() const;
  int ConnectionFD() const;  // -1 while closed

  // The redraw tick: puts the dirty area on screen. Also handles queued events.
  void OnTimer();
  // Handles every pending X event of the window.
  void ProcessEvents();

  // Where images are looked up; empty means the bundle that holds this module.
  void SetResourcePath(const char* dir) { mResourcePath = dir ? dir : ""; }
  // <bundle>/Contents/Resources of the bundle that holds the loaded module, or "" when the
  // module does not sit in a bundle.
  static std::string ModuleResourcePath();

  // The host is done with the module: the X error handler that the editor installs with its
  // first window is taken out if it is still in place. Also runs when the module is unloaded.
  static void OnModuleExit();

 protected:
  LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;

 private:
  struct X11;
  void PutArea(int l, int t, int r, int b);
  void HandleEvent(void* event);

  std::unique_ptr<X11> mX;
  std::string mResourcePath;
};
