// The controller's calls on the main thread against process on an audio thread. Run under
// ThreadSanitizer in CI: any data race between them fails the run.
#include "tests/host/HostTestUtil.h"

#include <atomic>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Buffers;
using hosttest::Filled;
using hosttest::Instance;
using hosttest::kBypassId;

namespace {

TEST(Threads, ControllerCallsAgainstProcess)
{
  Instance inst;
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    Buffers in = hosttest::Signal(64), out = Filled(2, 64, 0.0);
    testhost::ParamChanges changes;
    int n = 0;
    while (!stop)
    {
      changes.Clear();
      changes.Add(ParamID(n % 5), {(n % 7) / 6.0});
      if (n % 3 == 0)
        changes.Add(kBypassId, {(n % 2) ? 1.0 : 0.0});
      if (inst->Process64(in, out, 64, &changes) != kResultOk)
        break;
      ++n;
      ++blocks;
    }
  });

  std::vector<uint8_t> record(44, 0);
  for (int i = 0; i < 3000 || blocks < 200; ++i)
  {
    ParamID id = ParamID(i % 5);
    inst->controller->setParamNormalized(id, (i % 11) / 10.0);
    double v = inst->controller->getParamNormalized(id) + inst->controller->getParamNormalized(kBypassId);
    EXPECT_TRUE(v >= 0.0 && v <= 2.0);
    if (i % 10 == 0)
    {
      record = inst->GetState();
      ASSERT_EQ(record.size(), 44u);
      ASSERT_EQ(inst->SetState(record), kResultOk);
    }
  }
  stop = true;
  audio.join();
  EXPECT_GE(blocks.load(), 200);
}

}  // namespace
