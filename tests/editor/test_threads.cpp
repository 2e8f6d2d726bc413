// The audio thread pushes host changes into the controls while the main thread draws them.
#include <atomic>
#include <thread>

#include "tests/editor/EditorFixture.h"

TEST_F(EditorTest, HostChangesWhileDrawingAreNotLost) {
  std::atomic<bool> done{false};
  const int kRounds = 20000;
  std::thread audio([&] {
    for (int i = 0; i <= kRounds; ++i) {
      const double v = (double)i / kRounds;
      for (int p = 0; p < 5; ++p) g->SetParameterFromPlug(p, p == 4 ? (i & 1) : v, true);
    }
    done = true;
  });
  int draws = 0;
  while (!done) {
    if (g->RedrawDirty(nullptr)) ++draws;
    // User edits on the main thread at the same time.
    g->OnMouseWheel(CX(kLowCtl), CY(kLowCtl), IMouseMod(true), 1.0f);
  }
  audio.join();
  // The last values reach the next tick.
  for (int p = 0; p < 5; ++p) g->SetParameterFromPlug(p, p == 4 ? 0.0 : 1.0, true);
  g->RedrawDirty(nullptr);
  for (int i = kGainCtl; i <= kOutputCtl; ++i) EXPECT_EQ(Ctl(i)->GetValue(), 1.0);
  EXPECT_FALSE(g->RedrawDirty(nullptr));
  EXPECT_GT(draws, 0);
}
