#pragma once
// For the threading tests: a host's audio thread that holds the host's own lock around every
// process call, and a watchdog that fails the run when a deadlock would hang it.
#include "tests/host/TestHost.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace hosttest {

class HostAudioThread
{
public:
  HostAudioThread(testhost::Plugin& plugin, std::mutex& hostLock) : mPlugin(plugin), mHostLock(hostLock)
  {
    mThread = std::thread([this] { Run(); });
  }
  ~HostAudioThread() { Stop(); }
  HostAudioThread(const HostAudioThread&) = delete;
  HostAudioThread& operator=(const HostAudioThread&) = delete;

  void Stop()
  {
    mStop = true;
    if (mThread.joinable())
      mThread.join();
  }
  int Blocks() const { return mBlocks.load(); }
  double LongestProcessMs() const { return static_cast<double>(mLongestNs.load()) / 1e6; }
  bool Failed() const { return mFailed.load(); }

private:
  void Run()
  {
    std::vector<std::vector<double>> in(2, std::vector<double>(64, 0.25)), out = in;
    while (!mStop)
    {
      {
        std::lock_guard<std::mutex> lock(mHostLock);
        const auto t0 = std::chrono::steady_clock::now();
        if (mPlugin.Process64(in, out, 64) != Steinberg::kResultOk)
          mFailed = true;
        const long long ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        if (ns > mLongestNs)
          mLongestNs = ns;
      }
      ++mBlocks;
      // The wait for the device's next period.
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
  }

  testhost::Plugin& mPlugin;
  std::mutex& mHostLock;
  std::thread mThread;
  std::atomic<bool> mStop{false}, mFailed{false};
  std::atomic<int> mBlocks{0};
  std::atomic<long long> mLongestNs{0};
};

// Past the deadline the process ends with a failure instead of hanging. The tests lock with
// plain waits on purpose: ThreadSanitizer sees no lock order through a timed one.
class Watchdog
{
public:
  Watchdog(std::chrono::seconds limit, const char* what)
  {
    mThread = std::thread([this, limit, what] {
      std::unique_lock<std::mutex> lock(mMutex);
      if (!mDone.wait_for(lock, limit, [this] { return mFinished; }))
      {
        std::fprintf(stderr, "FAILED after %d s: %s\n", static_cast<int>(limit.count()), what);
        std::fflush(stderr);
        std::_Exit(3);
      }
    });
  }
  ~Watchdog()
  {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mFinished = true;
    }
    mDone.notify_all();
    mThread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex mMutex;
  std::condition_variable mDone;
  bool mFinished = false;
  std::thread mThread;
};

}  // namespace hosttest
