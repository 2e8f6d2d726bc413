/*
 * Embeds the plug-in's editor in the X11 window of a VST3 host. A view from createView joins the
 * plug-in's list and opens the window in attached, once it has found the host's run loop; from
 * then on the loop's timer and descriptor events reach the editor through the nested handler. The
 * views of one plug-in share its editor, so opening one closes the others. Removal and destruction
 * both go through Close, which unregisters the handler and closes the window.
 */
#include "kit/vst3/IPlugVST3View.h"

#include <algorithm>
#include <cstring>

#include "kit/IGraphics/IGraphicsLinux.h"
#include "kit/vst3/IPlugVST3.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

using namespace Steinberg;

namespace {
bool IsX11(FIDString type) { return type && strcmp(type, kPlatformTypeX11EmbedWindowID) == 0; }
}  // namespace

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
  if (!name || strcmp(name, Vst::ViewType::kEditor) != 0) return nullptr;
  // The view starts with one reference, which passes to the host.
  return new IPlugVST3View(this);
}

void IPlugVST3::PopupHostContextMenuForParam(int idx, int x, int y) {
  Vst::IComponentHandler* handler = getComponentHandler();
  // A negative index would wrap in the unsigned cast below: -1 would become parameter ID
  // 4294967295.
  if (!handler || mViews.empty() || idx < 0) return;
  // The view whose window is open, else the newest.
  IPlugVST3View* view = mViews.back();
  for (IPlugVST3View* v : mViews)
    if (v->IsOpen()) view = v;
  Vst::IComponentHandler3* handler3 = nullptr;
  if (handler->queryInterface(Vst::IComponentHandler3::iid, (void**)&handler3) != kResultOk || !handler3) return;
  const Vst::ParamID id = (Vst::ParamID)idx;
  // The menu comes with a reference of its own, dropped after the popup.
  if (Vst::IContextMenu* menu = handler3->createContextMenu(view, &id)) {
    menu->popup((UCoord)x, (UCoord)y);
    menu->release();
  }
  handler3->release();
}

IPlugVST3View::IPlugVST3View(IPlugVST3* plug) : mPlug(plug) {
  ViewRect r(0, 0, 0, 0);
  if (IGraphics* g = plug->GetGUI()) r = ViewRect(0, 0, g->Width(), g->Height());
  setRect(r);
  mPlug->addRef();
  mPlug->mViews.push_back(this);
}

IPlugVST3View::~IPlugVST3View() {
  Close();
  auto& views = mPlug->mViews;
  // Leaving the list keeps PopupHostContextMenuForParam and other views' attached from reaching a
  // destroyed view.
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  // Last: this may destroy the plug-in.
  mPlug->release();
}

IGraphicsLinux* IPlugVST3View::Editor() const { return dynamic_cast<IGraphicsLinux*>(mPlug->GetGUI()); }

tresult PLUGIN_API IPlugVST3View::isPlatformTypeSupported(FIDString type) {
  return IsX11(type) && Editor() ? kResultOk : kResultFalse;
}

// Asks the frame first, then the host context. The loop returned carries a reference that the
// caller must release.
Linux::IRunLoop* IPlugVST3View::FindRunLoop() const {
  Linux::IRunLoop* loop = nullptr;
  if (plugFrame && plugFrame->queryInterface(Linux::IRunLoop::iid, (void**)&loop) == kResultOk && loop) return loop;
  loop = nullptr;
  if (FUnknown* context = mPlug->getHostContext())
    if (context->queryInterface(Linux::IRunLoop::iid, (void**)&loop) == kResultOk && loop) return loop;
  return nullptr;
}

tresult PLUGIN_API IPlugVST3View::attached(void* parent, FIDString type) {
  IGraphicsLinux* g = Editor();
  if (!parent || !IsX11(type) || !g) return kResultFalse;
  // Without the host's run loop there is no timer and no event delivery.
  Linux::IRunLoop* loop = FindRunLoop();
  if (!loop) return kResultFalse;
  // One window per editor: a view of this plug-in that is still open gives it up.
  for (IPlugVST3View* v : mPlug->mViews)
    if (v != this) v->Close();
  // Also covers a second attached on this view: the handler is not registered twice and the old
  // loop's reference is released.
  Close();
  if (!g->OpenWindow(parent)) {
    loop->release();
    return kResultFalse;
  }
  mRunLoop = loop;
  mRunLoop->registerEventHandler(&mHandler, g->ConnectionFD());
  // Whole milliseconds, rounded down: at 60 FPS, 1000 / 60 gives 16.
  mRunLoop->registerTimer(&mHandler, (Linux::TimerInterval)(1000 / g->FPS()));
  mOpen = true;
  systemWindow = parent;
  mPlug->OnGUIOpen();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::removed() {
  // Tested before Close, which clears mOpen, so a second removed does not report the closing
  // again.
  if (mOpen) mPlug->OnGUIClose();
  Close();
  return kResultOk;
}

void IPlugVST3View::Close() {
  if (!mOpen) return;
  // A press still held in this window: the host gets its endEdit while the window is there.
  if (IGraphics* g = mPlug->GetGUI()) g->ReleaseMouseCapture();
  // Cleared before the teardown, so a callback or nested Close arriving during it returns at once.
  mOpen = false;
  systemWindow = nullptr;
  if (mRunLoop) {
    mRunLoop->unregisterTimer(&mHandler);
    mRunLoop->unregisterEventHandler(&mHandler);
    mRunLoop->release();
    mRunLoop = nullptr;
  }
  if (IGraphicsLinux* g = Editor()) g->CloseWindow();
}

tresult PLUGIN_API IPlugVST3View::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  IGraphics* g = mPlug->GetGUI();
  if (!g) return kResultFalse;
  *size = ViewRect(0, 0, g->Width(), g->Height());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3View::onSize(ViewRect* newSize) {
  // Stored; the editor keeps its size.
  if (newSize) setRect(*newSize);
  return kResultOk;
}

void PLUGIN_API IPlugVST3View::Handler::onTimer() {
  if (!mView->mOpen) return;
  if (IGraphicsLinux* g = mView->Editor()) g->OnTimer();
}

void PLUGIN_API IPlugVST3View::Handler::onFDIsSet(Linux::FileDescriptor) {
  if (!mView->mOpen) return;
  if (IGraphicsLinux* g = mView->Editor()) g->ProcessEvents();
}

// Both bases derive from FUnknown; a request for FUnknown itself gets the timer one, so the object
// has a single identity. No reference is counted, as the handler is a member of the view.
tresult PLUGIN_API IPlugVST3View::Handler::queryInterface(const TUID iid, void** obj) {
  if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<Linux::ITimerHandler*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid)) {
    *obj = static_cast<Linux::IEventHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}
