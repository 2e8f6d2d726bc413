#pragma once
// The editor's controls. Values are normalised (0..1 for user changes); the audio thread pushes
// host changes into them while the main thread draws, so value and dirty mark are atomics.
#include <atomic>

#include "kit/IGraphics/IGraphicsStructs.h"

class IGraphics;
class IPlugBase;

class IControl {
 public:
  IControl(IPlugBase* plug, const IRECT& rect, int paramIdx = -1, IChannelBlend blend = IChannelBlend());
  virtual ~IControl() {}
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual void OnMouseDown(int /*x*/, int /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseUp(int /*x*/, int /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(int /*x*/, int /*y*/, int /*dX*/, int /*dY*/, const IMouseMod& /*mod*/) {}
  // Back to the default value, when one is set.
  virtual void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  virtual void OnMouseWheel(int /*x*/, int /*y*/, const IMouseMod& /*mod*/, int /*d*/) {}
  // True for controls whose wheel handler changes the value (the editor brackets it as an edit).
  virtual bool TakesWheel() const { return false; }

  virtual bool Draw(IGraphics* graphics) = 0;

  // A value from the plug-in (host change, attach, restore). The first one also becomes the
  // default. Nothing goes back to the plug-in.
  virtual void SetValueFromPlug(double value);
  // Clamps the value, marks the control dirty and, when bound, sends the value to the plug-in.
  virtual void SetDirty(bool pushParamToPlug = true);

  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue.load(std::memory_order_acquire); }
  void SetValue(double v) { mValue.store(v, std::memory_order_release); }
  double GetDefaultValue() const { return mDefaultValue.load(std::memory_order_acquire); }
  void SetClamp(double lo, double hi) { mClampLo = lo; mClampHi = hi; }
  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  const IChannelBlend& GetBlend() const { return mBlend; }
  bool IsHidden() const { return mHide; }
  bool IsGrayed() const { return mGrayed; }
  bool MouseDblAsSingleClick() const { return mDblAsSingleClick; }

  bool IsDirty() const { return mDirty.load(std::memory_order_acquire); }
  // Clears the dirty mark and tells whether it was set, in one step, so that a mark set by the
  // audio thread meanwhile is never lost.
  bool TakeDirty() { return mDirty.exchange(false, std::memory_order_acq_rel); }

 protected:
  IPlugBase* mPlug;
  IRECT mRECT, mTargetRECT;
  int mParamIdx;
  IChannelBlend mBlend;
  std::atomic<double> mValue{0.0};
  std::atomic<double> mDefaultValue{-1.0};  // negative: unset
  double mClampLo = 0.0, mClampHi = 1.0;
  std::atomic<bool> mDirty{true};
  bool mHide = false, mGrayed = false, mDblAsSingleClick = false;
};

// Draws one frame of its image strip, chosen by the value.
class IBitmapControl : public IControl {
 public:
  IBitmapControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendAlpha);
  bool Draw(IGraphics* graphics) override;
  const IBitmap& GetBitmap() const { return mBitmap; }

 protected:
  IBitmap mBitmap;
};

enum EDirection { kVertical = 0, kHorizontal = 1 };

// Drag and wheel handling; a full sweep takes `gearing` rectangle heights of pointer travel.
class IKnobControl : public IControl {
 public:
  IKnobControl(IPlugBase* plug, const IRECT& rect, int paramIdx, EDirection direction = kVertical,
               double gearing = 4.0);
  void OnMouseDrag(int x, int y, int dX, int dY, const IMouseMod& mod) override;
  void OnMouseWheel(int x, int y, const IMouseMod& mod, int d) override;
  bool TakesWheel() const override { return true; }

 protected:
  EDirection mDirection;
  double mGearing;
};

// A knob drawn as one frame of a strip of pre-rendered positions.
class IKnobMultiControl : public IKnobControl {
 public:
  IKnobMultiControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                    EDirection direction = kVertical, double gearing = 4.0);
  bool Draw(IGraphics* graphics) override;
  const IBitmap& GetBitmap() const { return mBitmap; }

 protected:
  IBitmap mBitmap;
};

// Each press steps to the next state, wrapping after the last.
class ISwitchControl : public IBitmapControl {
 public:
  ISwitchControl(IPlugBase* plug, int x, int y, int paramIdx, const IBitmap* bitmap,
                 IChannelBlend::EBlendMethod blend = IChannelBlend::kBlendAlpha);
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  void OnMouseDblClick(int x, int y, const IMouseMod& mod) override;
};

// The frame (counted from 1) that shows value in a strip of n frames.
int FrameForValue(double value, int n);
