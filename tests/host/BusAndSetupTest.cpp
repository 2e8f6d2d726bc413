// Busses, arrangements, sample sizes and the processing set-up.
#include "tests/host/HostTestUtil.h"

#include "pluginterfaces/vst/vstspeaker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Instance;
using hosttest::kBypassId;
using testhost::ToUtf8;

namespace {

// Drives a plug-in instance through its host interfaces and pins down bus counts, names, channel
// arrangements, accepted sample sizes and what a repeated set-up keeps. The bus tests read busses
// back through one helper, which checks the fixed part of the record and returns the channel count
// and name for the caller to compare. The arrangement test sends a sequence of requests to a
// single instance, so a step starts from what the previous one left. The last test takes an
// instance through inactive, set-up and active again, then compares samples and the saved state.
struct BusView
{
  int32 channels;
  std::string name;
};

// Asks the component and the processor about the same bus and requires them to agree: the channel
// count of the arrangement must equal the count in the bus record. The checks are non-fatal, so a
// failed query still returns a view, with 0 channels and an empty name from the zeroed record.
BusView Bus(Instance& inst, BusDirection dir)
{
  BusInfo info = {};
  EXPECT_EQ(inst->component->getBusInfo(kAudio, dir, 0, info), kResultOk);
  EXPECT_EQ(info.mediaType, kAudio);
  EXPECT_EQ(info.direction, dir);
  EXPECT_EQ(info.busType, kMain);
  EXPECT_EQ(info.flags, uint32(BusInfo::kDefaultActive));
  SpeakerArrangement arr = 0;
  EXPECT_EQ(inst->processor->getBusArrangement(dir, 0, arr), kResultOk);
  EXPECT_EQ(SpeakerArr::getChannelCount(arr), info.channelCount);
  return {info.channelCount, ToUtf8(info.name)};
}

TEST(Busses, CountsAndInfo)
{
  Instance inst(kSample64, false);
  ASSERT_EQ(inst->Initialize(), kResultOk);
  EXPECT_EQ(inst->component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(inst->component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(inst->component->getBusCount(kEvent, kInput), 0);
  EXPECT_EQ(inst->component->getBusCount(kEvent, kOutput), 0);
  // A media type that is neither audio nor event counts as having no busses; it is not an error.
  EXPECT_EQ(inst->component->getBusCount(7, kInput), 0);

  BusView in = Bus(inst, kInput), out = Bus(inst, kOutput);
  EXPECT_EQ(in.channels, 2);
  EXPECT_EQ(in.name, "Main Input");
  EXPECT_EQ(out.channels, 2);
  EXPECT_EQ(out.name, "Output");
  SpeakerArrangement arr = 0;
  EXPECT_EQ(inst->processor->getBusArrangement(kInput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kStereo);

  BusInfo info = {};
  SpeakerArrangement unused = 0;
  // There is one audio bus in each direction and no event bus, so index 0 of the audio busses is
  // the only valid one. The calls run while this array is filled; the loop only compares their
  // answers.
  const tresult outOfRange[] = {
    inst->component->getBusInfo(kAudio, kInput, 1, info),
    inst->component->getBusInfo(kAudio, kOutput, -1, info),
    inst->component->getBusInfo(kEvent, kInput, 0, info),
    inst->component->activateBus(kAudio, kOutput, 1, true),
    inst->component->activateBus(kEvent, kInput, 0, true),
    inst->processor->getBusArrangement(kOutput, 1, unused),
  };
  for (tresult r : outOfRange)
    EXPECT_EQ(r, kInvalidArgument);
  EXPECT_EQ(inst->component->activateBus(kAudio, kInput, 0, true), kResultOk);
}

TEST(Busses, ArrangementSequence)
{
  Instance inst(kSample64, false);
  ASSERT_EQ(inst->Initialize(), kResultOk);
  const SpeakerArrangement M = SpeakerArr::kMono, S = SpeakerArr::kStereo, S51 = SpeakerArr::k51;
  // The order of the steps matters. "Main Input" lasts only until the first real change: going to
  // mono and back to stereo leaves the name "Input". The channel counts and the name are what must
  // be read back after the step, refused or not, so a refused row repeats the values of the row
  // before it.
  struct Step
  {
    std::vector<SpeakerArrangement> ins, outs;
    tresult result;
    int32 inChannels, outChannels;
    const char* inName;
  } steps[] = {
    {{S}, {S}, kResultOk, 2, 2, "Main Input"},  // the busses of initialize stay
    {{M}, {M}, kResultOk, 1, 1, "Input"},
    {{S}, {S}, kResultOk, 2, 2, "Input"},
    {{M}, {S}, kResultFalse, 2, 2, "Input"},
    {{S}, {M}, kResultFalse, 2, 2, "Input"},
    {{S51}, {S51}, kResultFalse, 2, 2, "Input"},
    {{}, {S}, kResultFalse, 2, 2, "Input"},
    {{S}, {}, kResultFalse, 2, 2, "Input"},
    // A side-chain request is refused, but the main arrangement has taken effect.
    {{M, M}, {M}, kResultFalse, 1, 1, "Input"},
  };
  for (size_t i = 0; i < std::size(steps); ++i)
  {
    Step& s = steps[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(inst->processor->setBusArrangements(s.ins.data(), int32(s.ins.size()), s.outs.data(),
                                                  int32(s.outs.size())),
              s.result);
    BusView in = Bus(inst, kInput), out = Bus(inst, kOutput);
    EXPECT_EQ(in.channels, s.inChannels);
    EXPECT_EQ(in.name, s.inName);
    EXPECT_EQ(out.channels, s.outChannels);
    EXPECT_EQ(out.name, "Output");
  }
  // A count of 1 with null arrays must be refused without reading them.
  EXPECT_EQ(inst->processor->setBusArrangements(nullptr, 1, nullptr, 1), kResultFalse);
}

TEST(Setup, SampleSizes)
{
  Instance inst(kSample64, false);
  ASSERT_EQ(inst->Initialize(), kResultOk);
  const std::pair<int32, tresult> sizes[] = {
    {kSample32, kResultOk}, {kSample64, kResultOk}, {2, kResultFalse}, {-1, kResultFalse}};
  for (auto [size, answer] : sizes)
  {
    EXPECT_EQ(inst->processor->canProcessSampleSize(size), answer) << size;
    // The set-up has to give the same answer as the query, so a host that never asks first is
    // still refused.
    EXPECT_EQ(inst->Setup(44100.0, 256, size), answer) << size;
  }
}

// Hosts set up a running instance again when the block size changes (a bounce, a new buffer
// size) and send 'bpas' only when it changes: the host bypass, switched on by the host or by a
// restored state, lasts across the new set-up.
TEST(Setup, KeepsTheHostBypass)
{
  using hosttest::Buffers;
  const Buffers input = hosttest::Signal(1024);
  for (bool fromState : {false, true})
  {
    SCOPED_TRACE(fromState ? "restored with the state" : "switched on in a block");
    Instance inst;
    Buffers in = input, out = hosttest::Filled(2, 1024, 0.0);
    // Stays empty when the bypass comes from the state, so the block then carries no change and
    // the 1.0 read afterwards can only come from the restored record.
    testhost::ParamChanges on;
    if (fromState)
    {
      hosttest::Record r;
      r.hostBypass = 1;
      ASSERT_EQ(inst->SetState(r.Bytes()), kResultOk);
    }
    else
      on.Add(kBypassId, {1.0});
    ASSERT_EQ(inst->Process64(in, out, 256, &on), kResultOk);
    ASSERT_EQ(inst->GetNormalized(kBypassId), 1.0);

    for (int32 maxBlock : {8192, 1024})
    {
      SCOPED_TRACE(maxBlock);
      // VST 3 allows a new set-up only while the component is inactive, hence the switch off
      // before it and on after it.
      ASSERT_EQ(inst->SetActive(false), kResultOk);
      ASSERT_EQ(inst->Setup(hosttest::kRate, maxBlock), kResultOk);
      ASSERT_EQ(inst->SetActive(true), kResultOk);
      EXPECT_EQ(inst->GetNormalized(kBypassId), 1.0);
      // Cleared in each round, so samples left by the round before cannot satisfy the comparison.
      out = hosttest::Filled(2, 1024, 0.0);
      ASSERT_EQ(inst->Process64(in, out, 1024), kResultOk);
      // Equal samples show that the bypass still acts on the audio and is not merely reported as
      // on; no parameter change is sent with this block.
      EXPECT_TRUE(hosttest::SameSamples(out[0], input[0]));
      EXPECT_TRUE(hosttest::SameSamples(out[1], input[1]));
      EXPECT_EQ(hosttest::Record::From(inst->GetState()).hostBypass, 1);
    }
  }
}

}  // namespace
