/*
 * Keeps one value per control and turns it into a frame of an image strip. The gesture handlers
 * store a raw value with SetValue and then call SetDirty, which clamps it, marks the control for
 * redrawing and passes it to the plug-in. SetValueFromPlug works the other way and sends nothing
 * back, so a host change does not echo. The Draw methods leave clipping and blending to
 * IGraphics::DrawBitmap.
 */
#include "kit/IGraphics/IControl.h"

#include <cmath>

#include "kit/IGraphics/IGraphics.h"
#include "kit/IPlug/IPlugBase.h"

namespace {
// The constructors call this on their bitmap argument because the IControl base is initialised
// before mBitmap. A null bitmap gives an empty rectangle.
IRECT BitmapRect(int x, int y, const IBitmap* bitmap) {
  if (!bitmap) return IRECT(x, y, x, y);
  return IRECT(x, y, x + bitmap->W, y + bitmap->FrameHeight());
}
}  // namespace

// Rounds to the nearest of n evenly spaced positions: with n = 5, 0.5 gives trunc(2.5) = 2, so
// frame 3.
int FrameForValue(double value, int n) {
  // In double throughout: a host may push any value (NaN, huge) and the integer conversion
  // must only see numbers in range. NaN shows the first frame.
  const double i = std::trunc((double)(n - 1) * value + 0.5);
  if (!(i >= 0.0)) return 1;
  if (i < (double)n) return (int)i + 1;
  return n;
}

IControl::IControl(IPlugBase* plug, const IRECT& rect, int paramIdx, IChannelBlend blend)
    : mPlug(plug), mRECT(rect), mTargetRECT(rect), mParamIdx(paramIdx), mBlend(blend) {}

void IControl::OnMouseDblClick(int, int, const IMouseMod&) {
  const double def = GetDefaultValue();
  if (def >= 0.0) {
    SetValue(def);
    SetDirty();
  }
}

void IControl::SetValueFromPlug(double value) {
  if (GetDefaultValue() < 0.0) {
    mDefaultValue.store(value, std::memory_order_release);
    SetValue(value);
    return;
  }
  const double cur = GetValue();
  if (value != cur || std::isnan(value) || std::isnan(cur)) {
    // Stored before the mark, so a thread that takes the mark also reads the new value.
    SetValue(value);
    mDirty.store(true, std::memory_order_release);
  }
}

void IControl::SetDirty(bool pushParamToPlug) {
  double v = GetValue();
  // A NaN the host once pushed becomes the low end instead of travelling on to the plug-in.
  if (std::isnan(v) || v < mClampLo) v = mClampLo;
  if (v > mClampHi) v = mClampHi;
  SetValue(v);
  mDirty.store(true, std::memory_order_release);
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, v);
}

IBitmapControl::IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blend)
    : IControl(plug, BitmapRect(x, y, bitmap), paramIdx, IChannelBlend(blend)),
      mBitmap(bitmap ? *bitmap : IBitmap()) {}

bool IBitmapControl::Draw(IGraphics* graphics) {
  const int frame = mBitmap.N < 2 ? 1 : FrameForValue(GetValue(), mBitmap.N);
  return graphics->DrawBitmap(&mBitmap, &mRECT, frame, &mBlend);
}

IKnobControl::IKnobControl(IPlugBase* plug, const IRECT& rect, int paramIdx, EDirection direction,
                           double gearing)
    : IControl(plug, rect, paramIdx), mDirection(direction), mGearing(gearing) {}

void IKnobControl::OnMouseDrag(int, int, int dX, int dY, const IMouseMod& mod) {
  const double gearing = (mod.S || mod.C) ? mGearing * 10.0 : mGearing;
  // The vertical span is negative, so dragging up raises the value: 10 pixels up on a knob 100
  // high with gearing 4 adds -10 / -100 / 4 = 0.025.
  const int span = mDirection == kVertical ? mRECT.T - mRECT.B : mRECT.R - mRECT.L;
  if (span == 0) return;
  const int d = mDirection == kVertical ? dY : dX;
  SetValue(GetValue() + (double)d / (double)span / gearing);
  SetDirty();
}

void IKnobControl::OnMouseWheel(int, int, const IMouseMod& mod, int d) {
  SetValue(GetValue() + (double)d * ((mod.S || mod.C) ? 0.001 : 0.01));
  SetDirty();
}

IKnobMultiControl::IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                                     EDirection direction, double gearing)
    : IKnobControl(plug, BitmapRect(x, y, bitmap), paramIdx, direction, gearing),
      mBitmap(bitmap ? *bitmap : IBitmap()) {}

bool IKnobMultiControl::Draw(IGraphics* graphics) {
  return graphics->DrawBitmap(&mBitmap, &mRECT, FrameForValue(GetValue(), mBitmap.N), &mBlend);
}

ISwitchControl::ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                               IChannelBlend::EBlendMethod blend)
    : IBitmapControl(plug, x, y, paramIdx, bitmap, blend) {}

void ISwitchControl::OnMouseDown(int, int, const IMouseMod&) {
  const double step = mBitmap.N > 1 ? 1.0 / (double)(mBitmap.N - 1) : 1.0;
  double v = GetValue() + step;
  // The margin absorbs rounding in the summed steps. With 3 frames the value runs 0, 0.5, 1, and
  // then 1.5 wraps to 0.
  if (v > 1.001) v = 0.0;
  SetValue(v);
  SetDirty();
}

// A quick second click is one more step, not a return to the default.
void ISwitchControl::OnMouseDblClick(int x, int y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }
