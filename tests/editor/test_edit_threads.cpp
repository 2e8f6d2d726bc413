// Edits in the bundle's editor on the host's main thread while its audio thread processes. The
// host's edit calls must never run under the plug-in's lock, which process takes: a host that
// takes its own audio lock in them would deadlock, and a slow one would stall the audio. Also
// run under ThreadSanitizer, where a lock-order inversion fails the run.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tests/editor/HostWindow.h"
#include "tests/host/HostAudioThread.h"

using namespace Steinberg;
using namespace std::chrono_literals;
using Edit = testhost::RecordingHandler::Edit;
using hostwindow::HostWindowTest;
using hosttest::HostAudioThread;
using hosttest::Watchdog;

namespace {

const int kLowX = 381, kLowY = 94;  // the Low knob

// Every edit call does a little work, then takes the host's audio lock.
class LockingHandler : public testhost::RecordingHandler {
 public:
  explicit LockingHandler(std::mutex& hostLock) : mHostLock(hostLock) {}
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override {
    TakeHostLock();
    return RecordingHandler::beginEdit(id);
  }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
    TakeHostLock();
    return RecordingHandler::performEdit(id, v);
  }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override {
    TakeHostLock();
    return RecordingHandler::endEdit(id);
  }

 private:
  void TakeHostLock() {
    std::this_thread::sleep_for(1ms);
    std::lock_guard<std::mutex> lock(mHostLock);
  }
  std::mutex& mHostLock;
};

// performEdit takes 50 ms and counts the blocks the audio thread finishes meanwhile.
class SlowHandler : public testhost::RecordingHandler {
 public:
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override {
    const int before = audio ? audio->Blocks() : 0;
    std::this_thread::sleep_for(50ms);
    if (audio) blocksDuring.push_back(audio->Blocks() - before);
    return RecordingHandler::performEdit(id, v);
  }
  const HostAudioThread* audio = nullptr;
  std::vector<int> blocksDuring;
};

// The handler is the host's for as long as the scope lasts.
struct HandlerScope {
  HandlerScope(testhost::Plugin& p, Vst::IComponentHandler* h) : plugin(p) { plugin.controller->setComponentHandler(h); }
  ~HandlerScope() { plugin.controller->setComponentHandler(nullptr); }
  testhost::Plugin& plugin;
};

int Performs(const testhost::RecordingHandler& h) {
  return (int)std::count_if(h.mEdits.begin(), h.mEdits.end(), [](const Edit& e) { return e.kind == Edit::kPerform; });
}

class EditThreads : public HostWindowTest {
 protected:
  // One wheel step up on Low; waits until its performEdit has reached the host.
  bool WheelStep(const testhost::RecordingHandler& h) {
    const int before = Performs(h);
    Button(4, true);
    Button(4, false);
    loop.Run(3000, [&] { return Performs(h) > before; });
    return Performs(h) > before;
  }
};

}  // namespace

TEST_F(EditThreads, AHostLockTakenInTheEditCallsCannotDeadlockWithProcess) {
  std::mutex hostLock;
  LockingHandler handler(hostLock);
  HandlerScope scope(*plugin, &handler);
  ASSERT_NE(Open(), nullptr);
  Move(kLowX, kLowY);
  const int kSteps = 30;
  {
    Watchdog watchdog(std::chrono::seconds(20), "the host's edit calls and its audio thread deadlocked");
    HostAudioThread audio(*plugin, hostLock);
    for (int i = 0; i < kSteps; ++i) ASSERT_TRUE(WheelStep(handler));
    audio.Stop();
    EXPECT_FALSE(audio.Failed());
    printf("host lock: %d blocks, longest process %.3f ms\n", audio.Blocks(), audio.LongestProcessMs());
  }
  EXPECT_EQ(handler.mEdits.size(), 3u * kSteps);  // each step its own begin, perform, end
  ASSERT_FALSE(handler.mEdits.empty());
  EXPECT_EQ(handler.mEdits[handler.mEdits.size() - 2], (Edit{Edit::kPerform, 1, plugin->GetNormalized(1)}));
}

TEST_F(EditThreads, ProcessKeepsRunningWhileTheHostsPerformEditIsSlow) {
  std::mutex unused;
  SlowHandler handler;
  HandlerScope scope(*plugin, &handler);
  ASSERT_NE(Open(), nullptr);
  Move(kLowX, kLowY);
  HostAudioThread audio(*plugin, unused);
  handler.audio = &audio;
  const int kSteps = 10;
  for (int i = 0; i < kSteps; ++i) ASSERT_TRUE(WheelStep(handler));
  audio.Stop();
  EXPECT_FALSE(audio.Failed());
  ASSERT_EQ(handler.blocksDuring.size(), (size_t)kSteps);
  const int fewest = *std::min_element(handler.blocksDuring.begin(), handler.blocksDuring.end());
  // Blocks go on while the host's performEdit runs; under the plug-in's lock none would finish.
  EXPECT_GE(fewest, 3) << "process waited while the host's performEdit ran";
  EXPECT_LT(audio.LongestProcessMs(), 25.0);
  printf("slow performEdit (50 ms): %d blocks, longest process %.3f ms, fewest blocks during one performEdit %d\n",
         audio.Blocks(), audio.LongestProcessMs(), fewest);
}
