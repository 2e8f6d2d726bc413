// The parameter values cross threads outside the plug-in's lock: the controller sets and reads
// them on the main thread while the audio thread runs the chain (which reads Bypass every frame)
// and applies the host's changes. Under ThreadSanitizer this must report nothing.
#include "tests/plugin/WexanProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Threads, ControllerCallsBesideTheAudioThread)
{
  auto w = WexanProbe::Make(48000.0);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<double> l(256, 0.25), r(256, -0.25), ol(256), orr(256);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {ol.data(), orr.data()};
    int block = 0;
    while (!stop)
    {
      // What the kit's process does: the lock for the whole call, changes, then the audio.
      WDL_MutexLock lock(WexanProbe::Mutex(*w));
      WexanProbe::SetNormalized(*w, kLow, (block % 10) / 10.0);
      w->ProcessDoubleReplacing(in, out, 256);
      ++block;
      ++blocks;
    }
  });
  double sum = 0;
  for (int i = 0; i < 2000 || blocks < 300; ++i)
  {
    w->GetParam(kBypass)->SetNormalized(i % 2 ? 1.0 : 0.0);  // setParamNormalized: no lock
    w->GetParam(kGain)->SetNormalized((i % 7) / 7.0);
    sum += w->GetParam(kLow)->GetNormalized();  // getParamNormalized: no lock
    w->SetParameterFromGUI(kOutput, (i % 5) / 5.0);
    ByteChunk chunk;
    ASSERT_TRUE(w->SerializeState(&chunk));
    ASSERT_EQ(w->UnserializeState(&chunk, 0), 40);
  }
  stop = true;
  audio.join();
  EXPECT_GE(sum, 0.0);
}

}  // namespace
