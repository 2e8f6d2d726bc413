#pragma once
// A plug-in double with Wexan's five parameters that records what the editor sends it, and a
// fixture that builds the real panel on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/IGraphics/IGraphicsLinux.h"
#include "kit/IPlug/IPlugBase.h"
#include "plugin/WexanEditor.h"

struct HostCall {
  char kind;  // 'B' begin, 'P' perform, 'E' end, 'M' context menu
  int idx;
  double value;  // perform: the normalised value; menu: x
  int y;         // menu: y
  bool operator==(const HostCall& o) const {
    return kind == o.kind && idx == o.idx && value == o.value && y == o.y;
  }
};
inline std::ostream& operator<<(std::ostream& os, const HostCall& c) {
  char buf[96];
  snprintf(buf, sizeof buf, "%c%d(%.17g,%d)", c.kind, c.idx, c.value, c.y);
  return os << buf;
}
inline HostCall Begin(int i) { return {'B', i, 0, 0}; }
inline HostCall Perform(int i, double v) { return {'P', i, v, 0}; }
inline HostCall End(int i) { return {'E', i, 0, 0}; }
inline HostCall Menu(int i, int x, int y) { return {'M', i, (double)x, y}; }

class FakePlug : public IPlugBase {
 public:
  explicit FakePlug(EAPI api = kAPIVST3)
      : IPlugBase(5, "1-1 2-2", 1, "Wexan", "", "Corvellan", 0x10000, 0, 0, 0, false, false, false, api) {
    GetParam(0)->InitDouble("Gain", 0.0, -30.0, 30.0, 0.01, "%", "", 1.0);
    GetParam(1)->InitDouble("Low", 0.0, -0.3, 0.3, 0.01, "%", "", 1.0);
    GetParam(2)->InitDouble("High", 0.0, -0.85, 0.85, 0.01, "%", "", 1.0);
    GetParam(3)->InitDouble("Output", 0.0, -15.0, 15.0, 0.01, "%", "", 1.0);
    GetParam(4)->InitInt("Bypass", 0, 0, 1, "", "");
  }
  void BeginInformHostOfParamChange(int idx) override { calls.push_back(Begin(idx)); }
  void InformHostOfParamChange(int idx, double v) override { calls.push_back(Perform(idx, v)); }
  void EndInformHostOfParamChange(int idx) override { calls.push_back(End(idx)); }
  void PopupHostContextMenuForParam(int idx, int x, int y) override { calls.push_back(Menu(idx, x, y)); }
  void OnParamChange(int idx) override { changed.push_back(idx); }

  std::vector<HostCall> calls;
  std::vector<int> changed;  // OnParamChange
};

inline std::string ImageDir() { return WEXAN_TEST_IMG_DIR; }

// The six controls in attachment order.
enum { kBg = 0, kGainCtl, kLowCtl, kHighCtl, kOutputCtl, kBypassCtl };

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(kAPIVST3); }
  void Make(EAPI api) {
    plug.reset(new FakePlug(api));
    plug->AttachGraphics(MakeWexanEditor(plug.get(), "com.corvellan.wexan.test", ImageDir().c_str()));
    g = static_cast<IGraphicsLinux*>(plug->GetGUI());
  }
  IControl* Ctl(int i) { return g->GetControl(i); }
  // A host change as the processing call delivers it.
  void HostSets(int idx, double normalised) {
    plug->GetParam(idx)->SetNormalized(normalised);
    g->SetParameterFromPlug(idx, normalised, true);
  }
  // The centre of a control's rectangle.
  int CX(int i) { return (Ctl(i)->GetRECT().L + Ctl(i)->GetRECT().R) / 2; }
  int CY(int i) { return (Ctl(i)->GetRECT().T + Ctl(i)->GetRECT().B) / 2; }

  std::unique_ptr<FakePlug> plug;
  IGraphicsLinux* g = nullptr;
};
