// The controller's state calls on the main thread while the host's audio thread holds its own
// lock around process, with a host stream that takes that lock: the plug-in must not read or
// write the stream under its lock, which process takes.
#include "tests/host/HostAudioThread.h"
#include "tests/host/HostTestUtil.h"

using namespace Steinberg;
using hosttest::HostAudioThread;
using hosttest::Instance;
using hosttest::Watchdog;

namespace {

class LockingStream : public testhost::TestStream
{
public:
  explicit LockingStream(std::mutex& hostLock, std::vector<uint8_t> bytes = {})
  : TestStream(std::move(bytes)), mHostLock(hostLock)
  {
  }
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    return TestStream::read(buffer, numBytes, numBytesRead);
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    return TestStream::write(buffer, numBytes, numBytesWritten);
  }

private:
  std::mutex& mHostLock;
};

TEST(StateThreads, AHostStreamTakingTheAudioLockCannotDeadlockWithProcess)
{
  Instance inst;
  hosttest::Record record;
  record.values[0] = 6.0;
  record.hostBypass = 1;
  std::mutex hostLock;
  Watchdog watchdog(std::chrono::seconds(20), "the state calls and the host's audio thread deadlocked");
  HostAudioThread audio(*inst.plugin, hostLock);
  for (int i = 0; i < 300 || audio.Blocks() < 200; ++i)
  {
    record.values[1] = (i % 7) * 0.05 - 0.15;
    LockingStream in(hostLock, record.Bytes());
    ASSERT_EQ(inst->controller->setState(&in), kResultOk);
    LockingStream out(hostLock);
    ASSERT_EQ(inst->controller->getState(&out), kResultOk);
    ASSERT_EQ(out.mData, record.Bytes());
  }
  audio.Stop();
  EXPECT_FALSE(audio.Failed());
}

}  // namespace
