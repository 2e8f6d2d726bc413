#pragma once
// The editor as the host sees it: an IPlugView on one IPlugVST3 instance. On Linux the host
// embeds it into an X11 window and drives it through its run loop.
#include "base/source/fobject.h"
#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/common/pluginview.h"

class IPlugVST3;
class IGraphicsLinux;

class IPlugVST3View : public Steinberg::CPluginView {
 public:
  // Holds a reference on the plug-in until destroyed; joins the plug-in's list of views.
  explicit IPlugVST3View(IPlugVST3* plug);
  ~IPlugVST3View() override;

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
  // Always the editor's own size: a size the host gives with onSize is stored, not taken on.
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) SMTG_OVERRIDE;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) SMTG_OVERRIDE;

  bool IsOpen() const { return mOpen; }

 private:
  // The run loop's callbacks; their lifetime is the view's.
  class Handler : public Steinberg::Linux::ITimerHandler, public Steinberg::Linux::IEventHandler {
   public:
    explicit Handler(IPlugVST3View* view) : mView(view) {}
    void PLUGIN_API onTimer() SMTG_OVERRIDE;
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return 1; }
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE { return 1; }

   private:
    IPlugVST3View* mView;
  };

  IGraphicsLinux* Editor() const;
  Steinberg::Linux::IRunLoop* FindRunLoop() const;
  void Close();  // unregisters from the run loop and closes the window

  IPlugVST3* mPlug;
  Handler mHandler{this};
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;  // referenced while open
  bool mOpen = false;
};
