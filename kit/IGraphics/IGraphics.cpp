/*
 * Runs the editor panel: it loads images through a module-wide cache, redraws the dirty controls
 * and routes the mouse to them. A redraw tick goes from RedrawDirty through IsDirty, which
 * collects the marks, to Draw, which sets mDrawRECT and calls each overlapping control; the
 * control calls back into DrawBitmap, which clips to that rectangle. PrepDraw has to come first,
 * since without a surface nothing is drawn. A press opens a host edit before the control changes
 * its value, and ReleaseMouseCapture closes it.
 */
#include "kit/IGraphics/IGraphics.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "kit/IPlug/IPlugBase.h"
#include "kit/LICE/lice.h"

namespace BitmapStorage {
namespace {
struct Entry {
  int id;
  LICE_IBitmap* bitmap;
};
// Destroyed when the module is unloaded, taking the images with it.
struct Store {
  std::recursive_mutex mutex;
  std::vector<Entry> entries;
  std::atomic<int> decoded{0};
  ~Store() {
    for (Entry& e : entries) delete e.bitmap;
  }
};
// Built on first use, so it does not depend on the order in which static objects are initialised.
Store& TheStore() {
  static Store store;
  return store;
}
}  // namespace

LICE_IBitmap* Find(int id) {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (const Entry& e : s.entries)
    if (e.id == id) return e.bitmap;
  return nullptr;
}

LICE_IBitmap* Add(int id, LICE_IBitmap* bitmap) {
  Store& s = TheStore();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  for (const Entry& e : s.entries)
    if (e.id == id) {
      // Two editors can both miss in Find and decode the same id; the later copy is dropped here.
      // Adding the stored pointer again must not delete it.
      if (e.bitmap != bitmap) delete bitmap;
      return e.bitmap;
    }
  s.entries.push_back({id, bitmap});
  return bitmap;
}

int NumDecoded() { return TheStore().decoded.load(); }
void CountDecode() { ++TheStore().decoded; }
}  // namespace BitmapStorage

IGraphics::IGraphics(IPlugBase* plug, int w, int h, int refreshFPS)
    : mPlug(plug), mWidth(w), mHeight(h), mFPS(refreshFPS > 0 ? refreshFPS : 25) {}

// An edit a press left open ends first; then the controls go, last to first.
IGraphics::~IGraphics() {
  ReleaseMouseCapture();
  while (!mControls.empty()) mControls.pop_back();
}

namespace {
// Looks only at what follows the last dot, ignoring case: "a.PNG" passes, "a.png.bak" does not.
bool HasPngExtension(const char* name) {
  const char* dot = strrchr(name, '.');
  if (!dot) return false;
  const char* ext = dot + 1;
  if (strlen(ext) != 3) return false;
  return tolower((unsigned char)ext[0]) == 'p' && tolower((unsigned char)ext[1]) == 'n' &&
         tolower((unsigned char)ext[2]) == 'g';
}
}  // namespace

// The result points at an image the cache owns, so callers must not delete it. The frame count is
// not cached, so one image can be used with different nStates.
IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool framesAreHorizontal) {
  if (nStates < 1) nStates = 1;
  LICE_IBitmap* bmp = BitmapStorage::Find(id);
  if (!bmp && name && HasPngExtension(name)) {
    // Decoded outside the cache's lock; a failure is not cached, so a later request tries again.
    LICE_IBitmap* decoded = OSLoadBitmap(id, name);
    if (decoded) {
      BitmapStorage::CountDecode();
      bmp = BitmapStorage::Add(id, decoded);
    }
  }
  if (!bmp) return IBitmap(nullptr, 0, 0, nStates, framesAreHorizontal);
  return IBitmap(bmp, bmp->getWidth(), bmp->getHeight(), nStates, framesAreHorizontal);
}

void IGraphics::AttachBackground(int id, const char* name) {
  IBitmap bg = LoadIBitmap(id, name, 1, false);
  // At the front, the background is drawn first and hit last. Indices that AttachControl returned
  // earlier move up by one. The control copies bg, which is local.
  mControls.insert(mControls.begin(),
                   std::unique_ptr<IControl>(new IBitmapControl(mPlug, 0, 0, -1, &bg, IChannelBlend::kBlendCopy)));
}

int IGraphics::AttachControl(IControl* control) {
  std::unique_ptr<IControl> owned(control);  // freed if the list cannot grow
  mControls.push_back(std::move(owned));
  return (int)mControls.size() - 1;
}

IControl* IGraphics::GetControl(int idx) const {
  return idx >= 0 && idx < NControls() ? mControls[idx].get() : nullptr;
}

// Several controls may be bound to the same parameter, and each gets the value. A plain value for
// an unknown parameter is dropped, as it cannot be normalised.
void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
  if (!normalized) {
    const IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param) return;
    value = param->GetNormalized(value);
  }
  for (auto& c : mControls)
    if (c->ParamIdx() == paramIdx) c->SetValueFromPlug(value);
}

bool IGraphics::PrepDraw() {
  // The Linux window's XImage points into this surface's pixels, so the surface must not be
  // replaced while that window is open.
  mDrawBitmap.reset(new LICE_SysBitmap(mWidth, mHeight));
  LICE_Clear(mDrawBitmap.get(), 0);
  return true;
}

LICE_IBitmap* IGraphics::GetDrawBitmap() const { return mDrawBitmap.get(); }

bool IGraphics::IsDirty(IRECT* rect) {
  IRECT r;
  bool any = false;
  for (auto& c : mControls)
    if (c->TakeDirty()) {
      r = r.Union(c->GetRECT());
      any = true;
    }
  if (rect) *rect = r;
  return any;
}

bool IGraphics::Draw(const IRECT& rect) {
  if (!mDrawBitmap) return false;
  mDrawRECT = rect.Intersect(IRECT(0, 0, mWidth, mHeight));
  if (mDrawRECT.Empty()) return false;
  // Clean controls are drawn too, because a dirty one may lie under or over them. The area is not
  // cleared first.
  for (auto& c : mControls)
    if (!c->IsHidden() && c->GetRECT().Intersects(mDrawRECT)) c->Draw(this);
  return true;
}

bool IGraphics::DrawBitmap(const IBitmap* bitmap, const IRECT* dest, int frame, const IChannelBlend* blend) {
  if (!bitmap || !bitmap->mData || !dest || !mDrawBitmap) return false;
  const int n = bitmap->N;
  // Multiplies before dividing so that rounding does not build up from frame to frame: with H =
  // 100 and 3 frames, the frames start at rows 0, 33 and 67.
  const int srcY = (frame < 2 || n < 2) ? 0 : (int)((double)(frame - 1) * (double)bitmap->H / (double)n + 0.5);
  const IRECT r = dest->Intersect(mDrawRECT);
  if (r.Empty()) return false;
  const float weight = blend ? blend->mWeight : 1.0f;
  const bool copy = blend && blend->mMethod == IChannelBlend::kBlendCopy;
  // The source start moves by as much as clipping cut off: with dest at L = 20 and the clip at L =
  // 30, copying begins at source column 10.
  LICE_Blit(mDrawBitmap.get(), bitmap->mData, r.L, r.T, r.L - dest->L, srcY + r.T - dest->T, r.W(), r.H(), weight,
            LICE_BLIT_MODE_COPY | (copy ? 0 : LICE_BLIT_USE_ALPHA));
  return true;
}

bool IGraphics::RedrawDirty(IRECT* area) {
  IRECT r;
  if (!IsDirty(&r)) return false;
  r.R += 1;
  r.B += 1;
  r = r.Intersect(IRECT(0, 0, mWidth, mHeight));
  Draw(r);
  if (area) *area = r;
  return !r.Empty();
}

int IGraphics::GetMouseControlIdx(int x, int y) const {
  // Runs against the drawing order, so the control drawn last wins.
  for (int i = NControls() - 1; i >= 0; --i) {
    const IControl* c = mControls[i].get();
    if (!c->IsHidden() && !c->IsGrayed() && c->GetTargetRECT().Contains(x, y)) return i;
  }
  return -1;
}

// Ends the capture and the edit its press began, so begin and end always pair up even when a
// release never came.
void IGraphics::ReleaseMouseCapture() {
  mMouseCapture = -1;
  if (mPressEditParam >= 0) {
    const int p = mPressEditParam;
    // Cleared before the call, so a nested release finds no open edit and the host gets a single
    // end.
    mPressEditParam = -1;
    if (mPlug) mPlug->EndInformHostOfParamChange(p);
  }
}

void IGraphics::OnMouseDown(int x, int y, const IMouseMod& mod) {
  ReleaseMouseCapture();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return;
  IControl* control = mControls[c].get();
  mMouseCapture = c;
  mMouseX = x;
  mMouseY = y;
  const int p = control->ParamIdx();
  if (p >= 0 && mod.R && mPlug && mPlug->GetAPI() == kAPIVST3) {
    // The capture is dropped before the host's menu opens, so later motion cannot drag the
    // control. No edit has begun yet.
    ReleaseMouseCapture();
    mPlug->PopupHostContextMenuForParam(p, x, y);
    return;
  }
  if (p >= 0 && mPlug) {
    // Begun before the control sees the press, so a value it sends from OnMouseDown already falls
    // inside the edit.
    mPlug->BeginInformHostOfParamChange(p);
    mPressEditParam = p;
  }
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(int x, int y, const IMouseMod& mod) {
  // A captured control gets the release even when the pointer has left it, and gets it before the
  // edit ends.
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  if (c >= 0) mControls[c]->OnMouseUp(x, y, mod);
  ReleaseMouseCapture();
}

void IGraphics::OnMouseDrag(int x, int y, const IMouseMod& mod) {
  if (mMouseCapture < 0) return;
  const int dX = x - mMouseX, dY = y - mMouseY;
  if (dX == 0 && dY == 0) return;
  // Each drag reports the distance since the previous one, not since the press.
  mMouseX = x;
  mMouseY = y;
  mControls[mMouseCapture]->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(int x, int y, const IMouseMod& mod) {
  ReleaseMouseCapture();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return;
  IControl* control = mControls[c].get();
  if (control->MouseDblAsSingleClick()) {
    OnMouseDown(x, y, mod);
    return;
  }
  const int p = control->ParamIdx();
  if (p >= 0 && mPlug) {
    mPlug->BeginInformHostOfParamChange(p);
    // No capture is taken, so moving before the release cannot pull the value off its default. The
    // edit stays open until OnMouseUp.
    mPressEditParam = p;
  }
  control->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(int x, int y, const IMouseMod& mod, float d) {
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  if (c < 0) return;
  IControl* control = mControls[c].get();
  // Whole steps only; anything that is not a sane number counts as no step.
  const double t = std::trunc((double)d);
  // The range is checked before the cast, since converting an out-of-range double to int is
  // undefined. NaN fails both comparisons and gives 0, while -1.7 was truncated to -1.
  const int steps = (t >= -1000.0 && t <= 1000.0) ? (int)t : 0;
  const int p = control->ParamIdx();
  // The edit that a press (or the press of a double click, which takes no capture) holds open
  // for this parameter takes the change in; otherwise the step is an edit of its own.
  const bool ownEdit = p >= 0 && mPlug && control->TakesWheel() && mPressEditParam != p;
  if (ownEdit) mPlug->BeginInformHostOfParamChange(p);
  control->OnMouseWheel(x, y, mod, steps);
  if (ownEdit) mPlug->EndInformHostOfParamChange(p);
}
