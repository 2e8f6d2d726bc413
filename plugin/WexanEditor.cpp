/*
 * Assembles the panel from a background bitmap, a table of four knobs and one switch, each tied to
 * a parameter by its index. The background is attached first, then the knobs in table order, then
 * the switch, and the editor tests address the controls by that order. A unique_ptr holds the
 * graphics object until release() hands it to the caller.
 */
#include "plugin/WexanEditor.h"

#include <memory>

#include "kit/IGraphics/IGraphicsLinux.h"

namespace {

// Resource ids key the module-wide image cache.
enum EResourceId { kBgId = 101, kGainId, kLowId, kHighId, kOutputId, kBypassId };

// Parameter indices as in Wexan.h (kGain .. kBypass).
struct KnobRow {
  int id;
  const char* file;
  int x, y;
  int param;
};
const KnobRow kKnobs[] = {
    {kGainId, "resources/img/GAIN.png", 63, 34, 0},
    {kLowId, "resources/img/LOW.png", 321, 34, 1},
    {kHighId, "resources/img/HIGH.png", 582, 34, 2},
    {kOutputId, "resources/img/OUT.png", 839, 34, 3},
};
// Kept apart from kKnobs because it loads 2 frames rather than 61 and needs a switch control.
const KnobRow kBypassSwitch = {kBypassId, "resources/img/BY.png", 494, 154, 4};

}  // namespace

IGraphics* MakeWexanEditor(IPlugBase* plug, const char* bundleID, const char* resourcePath) {
  // 0 frames per second: the kit's default of 25.
  std::unique_ptr<IGraphicsLinux> g(new IGraphicsLinux(plug, kEditorWidth, kEditorHeight, 0));
  g->SetBundleID(bundleID);
  if (resourcePath) g->SetResourcePath(resourcePath);
  g->AttachBackground(kBgId, "resources/img/BG.png");
  for (const KnobRow& k : kKnobs) {
    const IBitmap bitmap = g->LoadIBitmap(k.id, k.file, kKnobFrames, false);
    g->AttachControl(new IKnobMultiControl(plug, k.x, k.y, k.param, &bitmap, kVertical, 4.0));
  }
  const IBitmap bitmap = g->LoadIBitmap(kBypassSwitch.id, kBypassSwitch.file, kSwitchFrames, false);
  g->AttachControl(new ISwitchControl(plug, kBypassSwitch.x, kBypassSwitch.y, kBypassSwitch.param, &bitmap));
  return g.release();
}
