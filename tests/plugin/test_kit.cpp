// The kit's plug-in base on its own: the byte buffer, the lock, channel pairs, presets and the
// parameter block, with a small plug-in that records what the base calls.
#include "kit/IPlug/IPlugBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the kit's base layer directly, from the byte buffer and the recursive lock up to
// IPlugBase. Recorder stands in for a real plug-in: it logs each hook call as text, so the tests
// can check the order of calls as well as the values. State travels as raw doubles in a ByteChunk,
// and a hook is expected to run only once the values of the whole operation are in place. The lock
// tests need a second thread, because the holder can always enter again.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ByteChunk, AppendsRawBytesAndReadsThemBack)
{
  ByteChunk chunk;
  const double d = -3.0;
  const int32_t i = 0x01020304;
  // Put answers the size after appending, so the second call gives 8 + 4 = 12. Nothing is padded
  // in between, which is why the integer is found at offset 8.
  EXPECT_EQ(chunk.Put(&d), 8);
  EXPECT_EQ(chunk.Put(&i), 12);
  EXPECT_EQ(0, std::memcmp(chunk.GetBytes(), &d, 8));
  EXPECT_EQ(0, std::memcmp(chunk.GetBytes() + 8, &i, 4));

  double dOut = 0;
  int32_t iOut = 0;
  // Get answers the position after the value it read, which is where the next read starts; -1 is
  // kept for failure.
  EXPECT_EQ(chunk.Get(&dOut, 0), 8);
  EXPECT_EQ(chunk.Get(&iOut, 8), 12);
  EXPECT_EQ(dOut, d);
  EXPECT_EQ(iOut, i);
}

TEST(ByteChunk, ReadsThatDoNotFitFailAndLeaveTheValue)
{
  ByteChunk chunk;
  const double d = 1.5;
  chunk.Put(&d);
  struct Case
  {
    int pos;
    // The chunk holds 8 bytes, so only position 0 leaves room for a double. The largest int is
    // there because position + 8 would overflow an int if the bounds check added them in that
    // type.
    int want;
  } cases[] = {{0, 8}, {1, -1}, {8, -1}, {-1, -1}, {std::numeric_limits<int>::max(), -1}};
  for (const Case& c : cases)
  {
    // 7.0 differs from the stored 1.5, so a failed read that still wrote to its output would show.
    double out = 7.0;
    EXPECT_EQ(chunk.Get(&out, c.pos), c.want) << "at " << c.pos;
    EXPECT_EQ(out, c.want < 0 ? 7.0 : d) << "at " << c.pos;
  }
  EXPECT_EQ(chunk.Resize(3), 3);
  EXPECT_EQ(chunk.Size(), 3);
  chunk.Clear();
  EXPECT_EQ(chunk.Size(), 0);
  // An empty chunk has no storage to point at, so callers must check the size before they use the
  // pointer.
  EXPECT_EQ(chunk.GetBytes(), nullptr);
}

TEST(WDLMutex, IsRecursiveAndExcludesOtherThreadsUntilFullyReleased)
{
  WDL_Mutex mutex;
  // Atomic because this thread reads it while the other may be writing it.
  std::atomic<bool> entered{false};
  mutex.Enter();
  {
    WDL_MutexLock again(&mutex);  // the holder takes it again without blocking
  }
  // Second level of ownership; the scoped lock above has already given its own level back. Two
  // calls of Leave are now needed before another thread can enter.
  mutex.Enter();
  std::thread other([&] {
    WDL_MutexLock lock(&mutex);
    entered = true;
  });
  // Gives the other thread time to reach the lock and block there, so that the check does not
  // simply run before it has started.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  mutex.Leave();  // one level is still held
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  mutex.Leave();
  // Joining first makes sure the store has happened before the last check reads the flag.
  other.join();
  EXPECT_TRUE(entered);
}

// A plug-in on the bare base that records the base's calls into it.
class Recorder : public IPlugBase
{
public:
  // The defaults suit most tests here: three parameters from -1 to 1, so a normalized n stands for
  // 2n - 1, and one preset slot. A test that needs another layout passes its own count or channel
  // string.
  explicit Recorder(int nParams = 3, const char* io = "1-1 2-2")
    : IPlugBase(nParams, io, 1, "Rec", "", "Maker", 0x10203, 0x41424344, 0x45464748, 5, false, true, false, kAPIVST3)
  {
    for (int i = 0; i < nParams; ++i) GetParam(i)->InitDouble("p", 0.0, -1.0, 1.0, 0.01);
  }
  // Logs the values of all parameters, not just the changed one, so a hook that ran before the
  // later values were stored would leave a different text. std::to_string writes six decimals,
  // which the expected strings must match.
  void OnParamChange(int idx) override
  {
    std::string values;
    for (int i = 0; i < NParams(); ++i) values += std::to_string(GetParam(i)->Value()) + " ";
    calls.push_back("change " + std::to_string(idx) + ": " + values);
  }
  void InformHostOfParamChange(int idx, double normalized) override
  {
    calls.push_back("inform " + std::to_string(idx) + " " + std::to_string(normalized));
  }
  std::vector<std::string> calls;
};

TEST(IPlugBase, KeepsWhatItWasConstructedWith)
{
  Recorder plug;
  EXPECT_EQ(plug.NParams(), 3);
  EXPECT_EQ(plug.NPresets(), 1);
  EXPECT_EQ(plug.GetAPI(), kAPIVST3);
  EXPECT_EQ(plug.GetLatency(), 5);
  // The sample rate and block size are not constructor arguments; these are what the base starts
  // with until it is told otherwise.
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
  EXPECT_STREQ(plug.GetEffectName(), "Rec");
  EXPECT_STREQ(plug.GetMfrName(), "Maker");
  EXPECT_EQ(plug.GetEffectVersion(), 0x10203);
  EXPECT_EQ(plug.GetUniqueID(), 0x41424344);
  EXPECT_EQ(plug.GetMfrID(), 0x45464748);
  EXPECT_TRUE(plug.DoesStateChunks());
  EXPECT_FALSE(plug.DoesMIDI());
  EXPECT_FALSE(plug.IsInst());
  EXPECT_EQ(plug.GetSideChainChannels(), 0);
  EXPECT_EQ(plug.GetGUI(), nullptr);
  // Valid indices run from 0 to NParams() - 1. Anything outside gives null, so callers with an
  // unchecked index must test the result.
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
}

TEST(IPlugBase, ChannelIOStringGivesTheLegalPairsAndTheChannelCounts)
{
  struct Case
  {
    const char* io;
    // Each count is the largest number on its side over all valid pairs, taken separately: "0-2
    // 1-1" gives 1 in and 2 out although no pair is 1-2. The skipped "3-3x" must not raise the
    // counts to 3.
    int nIn, nOut;
    std::vector<std::pair<int, int>> pairs;
  } cases[] = {
      {"1-1 2-2", 2, 2, {{1, 1}, {2, 2}}},
      {"2-2", 2, 2, {{2, 2}}},
      {"0-2 1-1", 1, 2, {{0, 2}, {1, 1}}},
      {"", 0, 0, {}},
      {"x 1- -1 3-3x 2-2", 2, 2, {{2, 2}}},  // malformed pairs are skipped
  };
  for (const Case& c : cases)
  {
    Recorder plug(1, c.io);
    EXPECT_EQ(plug.NInChannels(), c.nIn) << c.io;
    EXPECT_EQ(plug.NOutChannels(), c.nOut) << c.io;
    EXPECT_EQ(plug.GetChannelIOPairs(), c.pairs) << c.io;
  }
  Recorder plug;
  EXPECT_TRUE(plug.LegalIO(1, 1));
  EXPECT_TRUE(plug.LegalIO(2, 2));
  // Pairs are matched as a whole; 1 and 2 are each legal on both sides, yet 1-2 was never listed.
  EXPECT_FALSE(plug.LegalIO(1, 2));
  EXPECT_FALSE(plug.LegalIO(2, 1));
  EXPECT_FALSE(plug.LegalIO(0, 0));
}

TEST(IPlugBase, DefaultPresetHoldsTheValuesOfItsMomentAndRestoresThem)
{
  Recorder plug;
  EXPECT_STREQ(plug.GetPresetName(0), "");
  EXPECT_FALSE(plug.RestorePreset(0));  // not made yet
  // Moves one value off its initial 0.0, so the preset can be told apart from the parameter
  // defaults when it is restored.
  plug.GetParam(1)->Set(0.25);
  EXPECT_TRUE(plug.MakeDefaultPreset("-", 1));
  EXPECT_FALSE(plug.MakeDefaultPreset("again", 1));  // no empty slot left
  EXPECT_STREQ(plug.GetPresetName(0), "-");
  EXPECT_STREQ(plug.GetPresetName(1), "");
  EXPECT_STREQ(plug.GetPresetName(-1), "");

  plug.GetParam(0)->Set(0.5);
  plug.GetParam(1)->Set(-0.5);
  // Drops whatever was logged so far, leaving only the calls that RestorePreset makes.
  plug.calls.clear();
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetParam(0)->Value(), 0.0);
  EXPECT_EQ(plug.GetParam(1)->Value(), 0.25);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  // Every hook after all values are in place, in index order.
  const std::vector<std::string> want = {"change 0: 0.000000 0.250000 0.000000 ",
                                         "change 1: 0.000000 0.250000 0.000000 ",
                                         "change 2: 0.000000 0.250000 0.000000 "};
  EXPECT_EQ(plug.calls, want);
  plug.calls.clear();
  // A failed restore must be silent too: no hook runs for an empty range or a bad index.
  EXPECT_FALSE(plug.RestorePreset(1));
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_TRUE(plug.calls.empty());
}

TEST(IPlugBase, ParameterBlockIsTheRawValuesInIndexOrder)
{
  Recorder plug;
  plug.GetParam(0)->Set(0.5);
  plug.GetParam(1)->Set(-0.123456789);  // between steps: kept as it is
  plug.GetParam(2)->Set(kNaN);
  ByteChunk chunk;
  ASSERT_TRUE(plug.SerializeParams(&chunk));
  ASSERT_EQ(chunk.Size(), 24);
  const double want[3] = {0.5, -0.123456789, kNaN};
  // Compared as bytes because NaN is not equal to itself, and because the block must keep the
  // exact bits of each value.
  EXPECT_EQ(0, std::memcmp(chunk.GetBytes(), want, 24));
  EXPECT_FALSE(plug.SerializeParams(nullptr));
}

// A chunk holding these bytes as a saved state brings them, made in one piece: appending a
// known-size range to a fresh chunk, inlined into a test, is where GCC 12 at -O3 reports
// overflows in std::vector's insert that cannot happen (-Wstringop-overflow, -Warray-bounds).
ByteChunk ChunkOf(const void* bytes, int size)
{
  ByteChunk chunk;
  // The size has to be set before the copy, since an empty chunk's GetBytes is null.
  chunk.Resize(size);
  std::memcpy(chunk.GetBytes(), bytes, static_cast<size_t>(size));
  return chunk;
}

TEST(IPlugBase, UnserializeBoundsEachValuePassesNaNAndThenCallsEveryHook)
{
  Recorder plug;
  struct Case
  {
    // The parameter runs from -1 to 1, so 5.0 and infinity end at 1.0. A value inside the range is
    // not rounded to the 0.01 step: 0.005 stays 0.005.
    double in, want;
  } cases[] = {{5.0, 1.0}, {-5.0, -1.0}, {0.7, 0.7}, {-HUGE_VAL, -1.0}, {HUGE_VAL, 1.0}, {0.005, 0.005}};
  for (const Case& c : cases)
  {
    // The NaN in the middle checks that bounding lets it through and that the third value is still
    // read, giving 3 * 8 = 24.
    const double block[3] = {c.in, kNaN, 0.0};
    ByteChunk chunk = ChunkOf(block, sizeof block);
    EXPECT_EQ(plug.UnserializeParams(&chunk, 0), 24);
    EXPECT_EQ(plug.GetParam(0)->Value(), c.want) << c.in;
    EXPECT_TRUE(std::isnan(plug.GetParam(1)->Value()));
  }

  // From a position, answering the position after the block.
  const int32_t head = 9;
  const double block[3] = {0.1, 0.2, 0.3};
  // A byte array rather than a struct, because a struct with an int32_t before doubles may be
  // padded. The block starts at 4 and ends at 4 + 24 = 28.
  uint8_t bytes[4 + sizeof block];
  std::memcpy(bytes, &head, 4);
  std::memcpy(bytes + 4, block, sizeof block);
  ByteChunk chunk = ChunkOf(bytes, sizeof bytes);
  EXPECT_EQ(plug.UnserializeParams(&chunk, 4), 28);
  EXPECT_EQ(plug.GetParam(2)->Value(), 0.3);
}

TEST(IPlugBase, UnserializeOfAShortBlockKeepsTheRestAndFails)
{
  Recorder plug;
  for (int i = 0; i < 3; ++i)
  {
    IParam* param = plug.GetParam(i);
    ASSERT_NE(param, nullptr);
    param->Set(0.5);
  }
  const double first[2] = {-0.25, 0.75};
  // 16 + 3 = 19 bytes: two whole values, while the third would need bytes 16 to 23.
  uint8_t bytes[sizeof first + 3];
  std::memcpy(bytes, first, sizeof first);
  std::memcpy(bytes + sizeof first, first, 3);  // part of a third value
  ByteChunk chunk = ChunkOf(bytes, sizeof bytes);
  plug.calls.clear();
  // Failure does not roll back. The two values already read stay in place, and the third keeps its
  // earlier 0.5.
  EXPECT_EQ(plug.UnserializeParams(&chunk, 0), -1);
  EXPECT_EQ(plug.GetParam(0)->Value(), -0.25);
  EXPECT_EQ(plug.GetParam(1)->Value(), 0.75);
  EXPECT_EQ(plug.GetParam(2)->Value(), 0.5);
  EXPECT_EQ(plug.calls.size(), 3u);  // the plug-in still hears of every parameter
  EXPECT_EQ(plug.UnserializeParams(nullptr, 0), -1);
  EXPECT_EQ(plug.UnserializeParams(&chunk, -8), -1);
}

TEST(IPlugBase, EditFromTheEditorSetsTellsTheHostThenCallsTheHook)
{
  Recorder plug;
  // 0.75 on the range -1 to 1 is -1 + 2 * 0.75 = 0.5. The host is told the normalized number,
  // while the hook sees the plain value already stored.
  plug.SetParameterFromGUI(1, 0.75);
  EXPECT_EQ(plug.GetParam(1)->Value(), 0.5);
  const std::vector<std::string> want = {"inform 1 0.750000", "change 1: 0.000000 0.500000 0.000000 "};
  EXPECT_EQ(plug.calls, want);
  plug.calls.clear();
  plug.SetParameterFromGUI(3, 0.5);
  plug.SetParameterFromGUI(-1, 0.5);
  EXPECT_TRUE(plug.calls.empty());
}

TEST(IPlugBase, ActivationTakesAndReleasesTheLock)
{
  Recorder plug;
  plug.OnActivate(true);
  plug.OnActivate(false);
  // Released: another thread can still serialize, which takes the lock.
  bool ok = false;
  // The lock is recursive, so serializing on this thread would succeed even if activation still
  // held it. From another thread a lock left held would block the call, and the join below would
  // never return.
  std::thread other([&] {
    ByteChunk chunk;
    ok = plug.SerializeParams(&chunk);
  });
  other.join();
  EXPECT_TRUE(ok);
}

}  // namespace
