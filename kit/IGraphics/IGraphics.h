#pragma once
// The editor: a fixed-size panel of controls drawn from bitmaps onto an off-screen surface, the
// module-wide image cache, and the mouse gestures that become parameter edits. The platform
// form (window, timer, events) derives from it.
#include <memory>
#include <string>
#include <vector>

#include "kit/IGraphics/IControl.h"
#include "kit/IGraphics/IGraphicsStructs.h"

class IPlugBase;
class LICE_IBitmap;
class LICE_SysBitmap;

// Decoded images shared by every editor in the module, keyed by resource id alone. Entries
// stay until the module is unloaded.
namespace BitmapStorage {
LICE_IBitmap* Find(int id);
// Adds the image unless the id is already there; returns the image now stored for id (the
// given one is deleted when another was first).
LICE_IBitmap* Add(int id, LICE_IBitmap* bitmap);
// Images decoded so far in this module (for checking that instances share them).
int NumDecoded();
void CountDecode();
}  // namespace BitmapStorage

class IGraphics {
 public:
  // refreshFPS <= 0 means 25 redraws a second.
  IGraphics(IPlugBase* plug, int w, int h, int refreshFPS = 0);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IPlugBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }

  // The build's bundle identifier. On Linux the bundle is found from the module's own path
  // (IGraphicsLinux); the identifier stays with the editor as the build set it.
  void SetBundleID(const char* id) { mBundleID = id ? id : ""; }
  const std::string& GetBundleID() const { return mBundleID; }

  // Images. Returns an IBitmap with no data when the image cannot be had.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHorizontal = false);
  void AttachBackground(int id, const char* name);
  int AttachControl(IControl* control);  // takes ownership; returns its index
  IControl* GetControl(int idx) const;
  int NControls() const { return (int)mControls.size(); }

  // The plug-in's values to the bound controls (normalised first when plain).
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);

  // Drawing.
  bool PrepDraw();  // makes the drawing surface
  LICE_IBitmap* GetDrawBitmap() const;
  // The union of the dirty controls' rectangles; takes their dirty marks. False when none.
  bool IsDirty(IRECT* rect);
  // Builds the area afresh: every visible control that overlaps it, in attachment order.
  bool Draw(const IRECT& rect);
  // Draws frame (from 1) of the strip into dest, clipped to the area being drawn.
  bool DrawBitmap(const IBitmap* bitmap, const IRECT* dest, int frame, const IChannelBlend* blend);
  // One redraw tick: the dirty area grown by one pixel right and down, clipped to the panel,
  // drawn into the surface. Returns false (and leaves area alone) when nothing was dirty.
  bool RedrawDirty(IRECT* area);

  // Mouse, in editor pixels (top-down).
  void OnMouseDown(int x, int y, const IMouseMod& mod);
  void OnMouseUp(int x, int y, const IMouseMod& mod);
  void OnMouseDrag(int x, int y, const IMouseMod& mod);
  void OnMouseDblClick(int x, int y, const IMouseMod& mod);
  void OnMouseWheel(int x, int y, const IMouseMod& mod, float d);
  // The topmost visible, live control whose rectangle holds the point, or -1.
  int GetMouseControlIdx(int x, int y) const;
  int GetCapturedControlIdx() const { return mMouseCapture; }
  // Ends the capture and the host's edit that its press began, if any. Whatever takes the
  // window or the editor away calls it first, so the host never keeps an edit open.
  void ReleaseMouseCapture();

  // Platform window; the base has none.
  virtual void* OpenWindow(void* /*parent*/) { return nullptr; }
  virtual void CloseWindow() {}

 protected:
  // Finds the file for an image name among the module's resources and decodes it.
  virtual LICE_IBitmap* OSLoadBitmap(int id, const char* name) = 0;

 private:
  IPlugBase* mPlug;
  int mWidth, mHeight, mFPS;
  std::string mBundleID;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<LICE_SysBitmap> mDrawBitmap;
  IRECT mDrawRECT;  // the area being drawn
  int mMouseCapture = -1;
  int mMouseX = 0, mMouseY = 0;
  int mPressEditParam = -1;  // the parameter whose edit the current press began
};
