// The audio callback as a host drives it: parameter queues, host bypass, bus connection, and the
// audio itself against the plug-in's chain run directly in this process.
#include "tests/host/HostTestUtil.h"
#include "tests/host/ReferenceWexan.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <initializer_list>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Buffers;
using hosttest::Buffers32;
using hosttest::Filled;
using hosttest::Instance;
using hosttest::kBypassId;
using hosttest::kPresetId;
using hosttest::kRate;
using hosttest::Record;
using hosttest::SameSamples;
using hosttest::Signal;
using testhost::ParamChanges;

namespace {

using Changes = std::vector<std::pair<int, double>>;

// The chain run directly over the whole signal after the given parameter changes.
Buffers Reference(const Buffers& input, const Changes& changes = {})
{
  // A new chain for each call, so no state carries over from an earlier one. The changes go in
  // before the first sample, like queues passed with a first block.
  ReferenceWexan ref(kRate);
  for (auto [idx, value] : changes)
    ref.SetNormalized(idx, value);
  // The chain is handed non-const pointers, so it works on a copy, padded with silence up to two
  // channels. A mono signal becomes left plus a silent right, and the result has two channels
  // either way.
  Buffers in = input, out = Filled(2, input[0].size(), 0.0);
  while (in.size() < 2)
    in.emplace_back(input[0].size(), 0.0);
  double* ip[2] = {in[0].data(), in[1].data()};
  double* op[2] = {out[0].data(), out[1].data()};
  ref.ProcessDoubleReplacing(ip, op, static_cast<int>(input[0].size()));
  return out;
}

void AddQueues(ParamChanges& queues, const Changes& changes)
{
  for (auto [idx, value] : changes)
    queues.Add(static_cast<ParamID>(idx), {value});
}

Buffers32 Narrow(const Buffers& b)
{
  Buffers32 r;
  for (auto& c : b)
    r.emplace_back(c.begin(), c.end());
  return r;
}

Buffers Widen(const Buffers32& b)
{
  // Float to double is exact, so Widen(Narrow(b)) is b rounded once to float: the very values a
  // 32-bit host passes in.
  Buffers r;
  for (auto& c : b)
    r.emplace_back(c.begin(), c.end());
  return r;
}

// What 32-bit processing must give: the chain on the widened input, narrowed again.
std::vector<double> Narrowed(const std::vector<double>& v)
{
  std::vector<double> r;
  for (double x : v)
    r.push_back(static_cast<double>(static_cast<float>(x)));
  return r;
}

// Normalised values by parameter index. Index 4 is left out: set to 1.0 it makes the output equal
// the input, as a later test shows, which would hide these four.
const Changes kSettings = {{0, 0.7}, {1, 0.2}, {2, 0.9}, {3, 0.4}};

// A 64-bit bus over the caller's buffers, without copying samples. bus.channelBuffers64 points
// into ptrs, so a null written to ptrs later is seen by process, and both this object and the
// Buffers must outlive the call. A copied Bus64 would still point into the original's ptrs.
struct Bus64
{
  explicit Bus64(Buffers& b)
  {
    for (auto& c : b)
      ptrs.push_back(c.data());
    bus.numChannels = int32(ptrs.size());
    bus.channelBuffers64 = ptrs.data();
  }
  std::vector<double*> ptrs;
  AudioBusBuffers bus = {};
};

// Builds the raw call data for tests that choose their own buffers, counts or sample size. Fields
// not set here stay zero, so there is no process context and no output parameter list.
ProcessData Block(int32 n, AudioBusBuffers* in, int32 numIn, AudioBusBuffers* out, int32 numOut,
                  int32 size = kSample64, IParameterChanges* changes = nullptr)
{
  ProcessData d = {};
  d.processMode = kRealtime;
  d.symbolicSampleSize = size;
  d.numSamples = n;
  d.numInputs = numIn;
  d.inputs = in;
  d.numOutputs = numOut;
  d.outputs = out;
  d.inputParameterChanges = changes;
  return d;
}


TEST(Process, AudioEqualsTheChainForAnyBlockSplit)
{
  const Buffers input = Signal(2000);
  const Buffers expected = Reference(input, kSettings);
  const std::vector<std::vector<int32>> splits = {{2000}, {512}, {1}, {7, 64, 333}, {100, 0, 250}};
  for (const auto& split : splits)
  {
    SCOPED_TRACE("first block " + std::to_string(split[0]));
    Instance inst(kSample64, false);
    // Started by hand because Instance would set a maximum of 512, less than the single
    // 2000-sample block of the first split. A new instance per split starts the chain from the
    // same state.
    ASSERT_EQ(inst->Start(kRate, 2000, kSample64), kResultOk);
    Buffers in = input, out = Filled(2, input[0].size(), 0.0);
    ParamChanges queues;
    AddQueues(queues, kSettings);
    ASSERT_EQ(inst->ProcessSplit64(in, out, split, &queues), kResultOk);
    EXPECT_TRUE(SameSamples(out[0], expected[0]));
    EXPECT_TRUE(SameSamples(out[1], expected[1]));
  }
}

TEST(Process, ThirtyTwoBitGoesThroughTheSameChain)
{
  const Buffers32 input = Narrow(Signal(1500));
  // The expectation starts from the narrowed input, not from Signal itself, so the chain's doubles
  // begin with the same rounding as the host's floats.
  const Buffers expected = Reference(Widen(input), kSettings);
  Instance inst(kSample32);
  Buffers32 in = input, out(2, std::vector<float>(1500, 0.0f));
  ParamChanges queues;
  AddQueues(queues, kSettings);
  for (int32 pos = 0; pos < 1500; pos += 500)
  {
    Buffers32 bi, bo(2, std::vector<float>(500));
    for (auto& c : in)
      bi.emplace_back(c.begin() + pos, c.begin() + pos + 500);
    // The changes go with the first of three 500-sample blocks; the later ones pass no queue, so
    // settings and chain state have to hold across calls.
    ASSERT_EQ(inst->Process32(bi, bo, 500, pos == 0 ? &queues : nullptr), kResultOk);
    for (int c = 0; c < 2; ++c)
      std::copy(bo[c].begin(), bo[c].end(), out[c].begin() + pos);
  }
  EXPECT_TRUE(SameSamples(hosttest::Widen(out[0]), Narrowed(expected[0])));
  EXPECT_TRUE(SameSamples(hosttest::Widen(out[1]), Narrowed(expected[1])));
}

TEST(Process, QueueAppliesItsLastPointOnly)
{
  Instance inst;
  ParamChanges queues;
  queues.Add(0, {0.2, 0.9, 0.4});
  Buffers in = Signal(256), out = Filled(2, 256, 0.0);
  ASSERT_EQ(inst->Process64(in, out, 256, &queues), kResultOk);
  // The gain values expected in these tests fit a linear range of -30 to 30, so the last point
  // gives -30 + 0.4 * 60 = -6. The points 0.2 and 0.9 would have given -18 and 24.
  EXPECT_EQ(Record::From(inst->GetState()).values[0], -6.0);
  EXPECT_TRUE(SameSamples(out[0], Reference(Signal(256), {{0, 0.4}})[0]));
  EXPECT_EQ(inst->LastOutputChangeCount(), 0);  // nothing is reported back
}

TEST(Process, PresetChangeAfterGainRestoresTheDefaults)
{
  struct Case
  {
    double preset;
    bool restores;
  } cases[] = {{0.3, true}, {0.0, true}, {0.999, true}, {1.0, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.preset);
    Instance inst;
    ParamChanges queues;
    queues.Add(0, {0.9});
    queues.Add(kPresetId, {c.preset});
    Buffers in = Signal(300), out = Filled(2, 300, 0.0);
    ASSERT_EQ(inst->Process64(in, out, 300, &queues), kResultOk);
    Record r = Record::From(inst->GetState());
    EXPECT_EQ(r.values[0], c.restores ? 0.0 : inst->controller->normalizedParamToPlain(0, 0.9));
    EXPECT_TRUE(SameSamples(out[0], Reference(Signal(300), c.restores ? Changes{} : Changes{{0, 0.9}})[0]));
  }
}

// The usable queue for parameter 1 comes after three that can't be used, so process has to go on
// past them rather than stop. The queue for parameter 3 has no points and leaves its value as it
// was.
TEST(Process, IgnoresMissingUnreadableAndForeignQueues)
{
  Instance inst;
  ParamChanges queues;
  queues.AddMissing();
  queues.Add(0, {1.0}).mFailReads = true;
  queues.Add(777, {1.0});
  queues.Add(1, {0.75});
  queues.Add(3, {});
  Buffers in = Signal(64), out = Filled(2, 64, 0.0);
  ASSERT_EQ(inst->Process64(in, out, 64, &queues), kResultOk);
  Record r = Record::From(inst->GetState());
  EXPECT_EQ(r.values[0], 0.0);
  EXPECT_EQ(r.values[1], inst->controller->normalizedParamToPlain(1, 0.75));
  EXPECT_EQ(r.values[3], 0.0);
}

// Bypass switches on strictly above 0.5, and the stored value snaps to 0 or 1: 0.5000001 reads
// back as 1.0, 0.5 as 0.0.
TEST(Process, HostBypassThreshold)
{
  const std::pair<double, bool> cases[] = {{0.5, false}, {0.5000001, true}, {1.0, true}, {0.0, false}};
  for (auto [value, on] : cases)
  {
    SCOPED_TRACE(value);
    Instance inst;
    ParamChanges queues;
    queues.Add(kBypassId, {value});
    Buffers in = Signal(128), out = Filled(2, 128, 0.0);
    ASSERT_EQ(inst->Process64(in, out, 128, &queues), kResultOk);
    EXPECT_EQ(inst->GetNormalized(kBypassId), on ? 1.0 : 0.0);
    EXPECT_TRUE(SameSamples(out[1], on ? Signal(128)[1] : Reference(Signal(128))[1]));
  }
}

// Block 1 runs the chain, block 2 is host-bypassed, block 3 runs the chain again: the bypassed
// block copies its input exactly and does not advance the chain.
TEST(Process, HostBypassCopiesExactlyAndFreezesTheChain)
{
  const Buffers input = Signal(600);
  auto slice = [](const Buffers& b, size_t from, size_t n) {
    Buffers r;
    for (auto& c : b)
      r.emplace_back(c.begin() + long(from), c.begin() + long(from + n));
    return r;
  };
  Buffers chainInput = slice(input, 0, 200);  // what the chain sees: blocks 1 and 3
  Buffers third = slice(input, 400, 200);
  for (int c = 0; c < 2; ++c)
    chainInput[c].insert(chainInput[c].end(), third[c].begin(), third[c].end());
  // 400 samples, the first and third blocks joined as if the second never happened. Had the chain
  // run during bypass, its state at the third block would differ from this.
  const Buffers expected = Reference(chainInput);
  const Buffers expected32 = Reference(Widen(Narrow(chainInput)));

  for (int32 size : {kSample64, kSample32})
  {
    SCOPED_TRACE(size == kSample64 ? "64-bit" : "32-bit");
    Instance inst(size);
    ParamChanges on, off;
    on.Add(kBypassId, {1.0});
    off.Add(kBypassId, {0.0});
    for (int block = 0; block < 3; ++block)
    {
      Buffers in = slice(input, size_t(block) * 200, 200);
      // The loop counts from 0: block 0 has no changes, block 1 turns host bypass on, block 2
      // turns it off.
      ParamChanges* changes = block == 1 ? &on : block == 2 ? &off : nullptr;
      std::vector<double> got[2];
      if (size == kSample64)
      {
        Buffers out = Filled(2, 200, 0.0);
        ASSERT_EQ(inst->Process64(in, out, 200, changes), kResultOk);
        got[0] = out[0], got[1] = out[1];
      }
      else
      {
        in = Widen(Narrow(in));
        Buffers32 in32 = Narrow(in), out32(2, std::vector<float>(200));
        ASSERT_EQ(inst->Process32(in32, out32, 200, changes), kResultOk);
        got[0] = hosttest::Widen(out32[0]), got[1] = hosttest::Widen(out32[1]);
      }
      for (int c = 0; c < 2; ++c)
      {
        if (block == 1)
        {
          // In the 32-bit run, in was rounded to float above, so it can be compared exactly with
          // the widened output.
          EXPECT_TRUE(SameSamples(got[c], in[c]));
        }
        else
        {
          // The third block's expectation sits at 200, not 400, since the bypassed block is absent
          // from expected.
          const size_t from = block == 0 ? 0 : 200;
          if (size == kSample64)
            EXPECT_TRUE(SameSamples(got[c], slice(expected, from, 200)[c]));
          else
            EXPECT_TRUE(SameSamples(got[c], Narrowed(slice(expected32, from, 200)[c])));
        }
      }
    }
  }
}

// Busses start inactive after initialize: an output bus the host has not activated, or has
// deactivated again, leaves the host's output buffers exactly as they were passed.
TEST(Process, InactiveOutputBusLeavesHostBuffersAsPassed)
{
  const struct Case
  {
    const char* name;
    int32 size;
    bool activatedOnce;
  } cases[] = {
    {"never activated, 64-bit", kSample64, false},
    {"never activated, 32-bit", kSample32, false},
    {"deactivated, 64-bit", kSample64, true},
    {"deactivated, 32-bit", kSample32, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Instance inst(c.size, false);
    ASSERT_EQ(inst->Initialize(), kResultOk);
    if (c.activatedOnce)
    {
      // Activates input and output, then takes the output back, so only the output is off when
      // processing starts.
      ASSERT_EQ(inst->ActivateMainBusses(true), kResultOk);
      ASSERT_EQ(inst->component->activateBus(kAudio, kOutput, 0, false), kResultOk);
    }
    ASSERT_EQ(inst->Setup(kRate, hosttest::kMaxBlock, c.size), kResultOk);
    ASSERT_EQ(inst->SetActive(true), kResultOk);
    // 0.125 has an exact float form, so the same doubles serve as the expectation for both sample
    // sizes.
    const std::vector<double> untouched = Filled(1, 100, 0.125)[0];
    if (c.size == kSample64)
    {
      Buffers in = Signal(100), out = Filled(2, 100, 0.125);
      ASSERT_EQ(inst->Process64(in, out, 100), kResultOk);
      EXPECT_TRUE(SameSamples(out[0], untouched));
      EXPECT_TRUE(SameSamples(out[1], untouched));
    }
    else
    {
      Buffers32 in = Narrow(Signal(100)), out(2, std::vector<float>(100, 0.125f));
      ASSERT_EQ(inst->Process32(in, out, 100), kResultOk);
      EXPECT_TRUE(SameSamples(hosttest::Widen(out[0]), untouched));
      EXPECT_TRUE(SameSamples(hosttest::Widen(out[1]), untouched));
    }
  }
}

TEST(Process, MonoIsTheLeftChannelOfStereo)
{
  // Signal's channels carry different tones and noise, so equality also shows that the right
  // channel has no effect on the left.
  const Buffers stereo = Signal(700);
  for (int32 size : {kSample64, kSample32})
  {
    SCOPED_TRACE(size == kSample64 ? "64-bit" : "32-bit");
    // two is started by its constructor; mono is set up by hand so that its one-channel
    // arrangement is in place before activation and Setup.
    Instance mono(size, false), two(size);
    SpeakerArrangement m = SpeakerArr::kMono;
    ASSERT_EQ(mono->Initialize(), kResultOk);
    ASSERT_EQ(mono->processor->setBusArrangements(&m, 1, &m, 1), kResultOk);
    ASSERT_EQ(mono->ActivateMainBusses(), kResultOk);
    ASSERT_EQ(mono->Setup(kRate, hosttest::kMaxBlock, size), kResultOk);
    std::vector<double> monoOut, stereoOut;
    for (int32 pos = 0; pos < 700; pos += 350)
    {
      Buffers in1(1, std::vector<double>(stereo[0].begin() + pos, stereo[0].begin() + pos + 350));
      Buffers in2 = {in1[0], std::vector<double>(stereo[1].begin() + pos, stereo[1].begin() + pos + 350)};
      if (size == kSample64)
      {
        Buffers o1 = Filled(1, 350, 0.0), o2 = Filled(2, 350, 0.0);
        ASSERT_EQ(mono->Process64(in1, o1, 350), kResultOk);
        ASSERT_EQ(two->Process64(in2, o2, 350), kResultOk);
        monoOut.insert(monoOut.end(), o1[0].begin(), o1[0].end());
        stereoOut.insert(stereoOut.end(), o2[0].begin(), o2[0].end());
      }
      else
      {
        Buffers32 i1 = Narrow(in1), i2 = Narrow(in2), o1(1, std::vector<float>(350)), o2(2, std::vector<float>(350));
        ASSERT_EQ(mono->Process32(i1, o1, 350), kResultOk);
        ASSERT_EQ(two->Process32(i2, o2, 350), kResultOk);
        monoOut.insert(monoOut.end(), o1[0].begin(), o1[0].end());
        stereoOut.insert(stereoOut.end(), o2[0].begin(), o2[0].end());
      }
    }
    EXPECT_TRUE(SameSamples(monoOut, stereoOut));
  }
}

TEST(Process, InPlaceBuffersGiveTheSameAudio)
{
  const Buffers input = Signal(640);
  const Buffers expected = Reference(input, kSettings);
  {
    Instance inst;
    Buffers io = input;
    // One bus is both input and output, so results overwrite their source; expected was taken from
    // the untouched input. The 640 samples also exceed the 512 of Instance's set-up, so the call
    // has to handle a block above the maximum.
    Bus64 bus(io);
    ParamChanges queues;
    AddQueues(queues, kSettings);
    ProcessData d = Block(640, &bus.bus, 1, &bus.bus, 1, kSample64, &queues);
    ASSERT_EQ(inst->Process(d), kResultOk);
    EXPECT_TRUE(SameSamples(io[0], expected[0]));
    EXPECT_TRUE(SameSamples(io[1], expected[1]));
  }
  {
    Instance inst(kSample32);
    Buffers32 io = Narrow(input);
    // Has to be computed before Process, which overwrites io.
    const Buffers expected32 = Reference(Widen(io), kSettings);
    std::vector<float*> ptrs = {io[0].data(), io[1].data()};
    AudioBusBuffers bus = {};
    bus.numChannels = 2;
    bus.channelBuffers32 = ptrs.data();
    ParamChanges queues;
    AddQueues(queues, kSettings);
    ProcessData d = Block(640, &bus, 1, &bus, 1, kSample32, &queues);
    ASSERT_EQ(inst->Process(d), kResultOk);
    EXPECT_TRUE(SameSamples(hosttest::Widen(io[1]), Narrowed(expected32[1])));
  }
}

TEST(Process, ZeroSampleBlockStillAppliesChanges)
{
  Instance inst;
  ParamChanges queues;
  queues.Add(0, {1.0});
  // The buffers hold one real sample although the block claims none: the 0.5 in out must survive
  // while the gain still moves to 30.
  Buffers in = Filled(2, 1, 0.0), out = Filled(2, 1, 0.5);
  ASSERT_EQ(inst->Process64(in, out, 0, &queues), kResultOk);
  EXPECT_EQ(Record::From(inst->GetState()).values[0], 30.0);
  EXPECT_EQ(out[0][0], 0.5);
}

TEST(Process, ControllerValuesReachTheChainOnlyThroughItsHook)
{
  // Gain set by the controller keeps its old target; the plug-in's own Bypass is read directly.
  Instance inst;
  // No queue accompanies this change, so the next block must match a chain with default gain.
  ASSERT_EQ(inst->controller->setParamNormalized(0, 1.0), kResultOk);
  Buffers in = Signal(200), out = Filled(2, 200, 0.0);
  ASSERT_EQ(inst->Process64(in, out, 200), kResultOk);
  EXPECT_TRUE(SameSamples(out[0], Reference(Signal(200))[0]));

  ASSERT_EQ(inst->controller->setParamNormalized(4, 1.0), kResultOk);
  Buffers in2 = Signal(200), out2 = Filled(2, 200, 0.0);
  ASSERT_EQ(inst->Process64(in2, out2, 200), kResultOk);
  // A straight copy of the input, so the chain state left by the first block does not matter.
  EXPECT_TRUE(SameSamples(out2[0], Signal(200)[0]));
}

TEST(Process, SetupWithAnUnknownSampleSizeKeepsTheRate)
{
  Instance inst;
  // 5 is neither kSample32 nor kSample64. The call is refused and must leave the earlier set-up
  // whole: 64-bit blocks still run, and the expected audio comes from a chain at 48000, not 96000.
  ASSERT_EQ(inst->Setup(96000.0, hosttest::kMaxBlock, 5), kResultFalse);
  Buffers in = Signal(400), out = Filled(2, 400, 0.0);
  ASSERT_EQ(inst->Process64(in, out, 400), kResultOk);
  EXPECT_TRUE(SameSamples(out[0], Reference(Signal(400))[0]));
}

// ---- hosts that break the rules --------------------------------------------------------------

// A host that hands process a null ProcessData.
__attribute__((no_sanitize("undefined"))) tresult ProcessNull(IAudioProcessor* p)
{
  // volatile keeps the compiler from seeing that the pointer is null and reasoning from it; the
  // attribute above stops the sanitizer from reporting the null reference, so the plug-in itself
  // answers the call.
  ProcessData* volatile none = nullptr;
  return p->process(*none);
}

TEST(HostRuleBreakers, ProcessBeforeSetupLeavesBuffers)
{
  // The busses are active but Setup has not been called, so no sample size is agreed: blocks of
  // either width return kResultOk and leave the 0.25 fill in place.
  Instance inst(kSample32, false);
  ASSERT_EQ(inst->Initialize(), kResultOk);
  ASSERT_EQ(inst->ActivateMainBusses(), kResultOk);
  Buffers32 in = Narrow(Signal(64)), out(2, std::vector<float>(64, 0.25f));
  ParamChanges queues;
  queues.Add(0, {1.0});
  EXPECT_EQ(inst->Process32(in, out, 64, &queues), kResultOk);
  EXPECT_TRUE(SameSamples(hosttest::Widen(out[0]), Filled(1, 64, 0.25)[0]));
  EXPECT_EQ(Record::From(inst->GetState()).values[0], 30.0);  // the changes still apply
  EXPECT_EQ(inst->Process32(in, out, 0), kResultOk);
  Buffers in64 = Signal(64), out64 = Filled(2, 64, 0.25);
  EXPECT_EQ(inst->Process64(in64, out64, 64), kResultOk);  // set up for neither size
  EXPECT_TRUE(SameSamples(out64[1], Filled(1, 64, 0.25)[0]));
}

TEST(HostRuleBreakers, OversizedBlocksGoThroughInPieces)
{
  const Buffers input = Signal(1000);
  {
    SCOPED_TRACE("32-bit stereo");
    Instance inst(kSample32, false);
    // A 1000-sample block against a maximum of 64: cut at the limit, that is 15 pieces of 64 and
    // one of 40. The audio must equal one pass over the whole, so the joins may not lose, repeat
    // or reset anything.
    ASSERT_EQ(inst->Start(kRate, 64, kSample32), kResultOk);
    const Buffers32 in32 = Narrow(input);
    Buffers32 in = in32, out(2, std::vector<float>(1000));
    ASSERT_EQ(inst->Process32(in, out, 1000), kResultOk);
    EXPECT_TRUE(SameSamples(hosttest::Widen(out[1]), Narrowed(Reference(Widen(in32))[1])));
  }
  {
    SCOPED_TRACE("64-bit mono");
    Instance inst(kSample64, false);
    SpeakerArrangement m = SpeakerArr::kMono;
    ASSERT_EQ(inst->Initialize(), kResultOk);
    ASSERT_EQ(inst->processor->setBusArrangements(&m, 1, &m, 1), kResultOk);
    ASSERT_EQ(inst->ActivateMainBusses(), kResultOk);
    ASSERT_EQ(inst->Setup(kRate, 64), kResultOk);
    Buffers in = {input[0]}, out = Filled(1, 1000, 0.0);
    ASSERT_EQ(inst->Process64(in, out, 1000), kResultOk);
    // Reference adds a silent right channel; mono must match the left one.
    EXPECT_TRUE(SameSamples(out[0], Reference({input[0]})[0]));
  }
}

TEST(HostRuleBreakers, ExtraOutputBussesAreLeftAlone)
{
  Instance inst;
  Buffers in = Signal(100), out = Filled(2, 100, 0.0), extra = Filled(2, 100, 0.5);
  Bus64 i(in);
  Bus64 o[2] = {Bus64(out), Bus64(extra)};
  // process takes the bus structs side by side in one array, hence the copies. Their channel
  // pointers still lead into the ptrs of o[0] and o[1], so o has to live until the call returns.
  AudioBusBuffers outs[2] = {o[0].bus, o[1].bus};
  ProcessData d = Block(100, &i.bus, 1, outs, 2);
  ASSERT_EQ(inst->Process(d), kResultOk);
  EXPECT_TRUE(SameSamples(out[0], Reference(Signal(100))[0]));
  EXPECT_TRUE(SameSamples(extra[0], Filled(1, 100, 0.5)[0]));
  EXPECT_TRUE(SameSamples(extra[1], Filled(1, 100, 0.5)[0]));
}

TEST(HostRuleBreakers, MissingOrMismatchedBuffers)
{
  const Buffers silence = Filled(2, 100, 0.0);
  // Missing input counts as silence that still runs through the chain, so the expectation is the
  // chain's answer to zeros, not zeros as such.
  const Buffers fromSilence = Reference(silence);
  const Buffers fromSignal = Reference(Signal(100));
  struct Case
  {
    const char* name;
    bool nullInputList, nullOutputList, nullRightOutput, noInputs;
    int32 outChannels;  // numChannels the host claims for the output bus
    // Null means the left output must keep its 0.5 fill.
    const Buffers* expectedLeft;
  } cases[] = {
    {"null input channel list", true, false, false, false, 2, &fromSilence},
    {"no input bus", false, false, false, true, 2, &fromSilence},
    {"null output channel list", false, true, false, false, 2, nullptr},
    {"null right output channel", false, false, true, false, 2, &fromSignal},
    {"one output channel claimed", false, false, false, false, 1, &fromSignal},
    {"three output channels claimed", false, false, false, false, 3, &fromSignal},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Instance inst;
    // Three output buffers whatever the bus claims: the third shows up a write past the second
    // channel.
    Buffers in = Signal(100), out = Filled(3, 100, 0.5);
    Bus64 i(in), o(out);
    if (c.nullInputList)
      i.bus.channelBuffers64 = nullptr;
    if (c.nullOutputList)
      o.bus.channelBuffers64 = nullptr;
    if (c.nullRightOutput)
      o.ptrs[1] = nullptr;
    o.bus.numChannels = c.outChannels;
    ProcessData d = Block(100, c.noInputs ? nullptr : &i.bus, c.noInputs ? 0 : 1, &o.bus, 1);
    ASSERT_EQ(inst->Process(d), kResultOk);
    EXPECT_TRUE(SameSamples(out[0], c.expectedLeft ? (*c.expectedLeft)[0] : Filled(1, 100, 0.5)[0]));
    // The right channel must keep its fill where there is no place to write it: not claimed, null,
    // or no list at all.
    if (c.outChannels < 2 || c.nullRightOutput || c.nullOutputList)
    {
      EXPECT_TRUE(SameSamples(out[1], Filled(1, 100, 0.5)[0]));
    }
    EXPECT_TRUE(SameSamples(out[2], Filled(1, 100, 0.5)[0]));  // beyond the plug-in's channels
  }
}

TEST(HostRuleBreakers, MalformedBlocksAreSkipped)
{
  Instance inst;
  Buffers in = Signal(100), out = Filled(2, 100, 0.5);
  Bus64 i(in), o(out);
  ParamChanges queues;
  queues.Add(0, {1.0});

  // A count of -5 yields no audio, yet the queued gain still goes through, as with an empty block.
  ProcessData negative = Block(-5, &i.bus, 1, &o.bus, 1, kSample64, &queues);
  EXPECT_EQ(inst->Process(negative), kResultOk);
  EXPECT_EQ(Record::From(inst->GetState()).values[0], 30.0);

  // Set up for 64-bit samples, the block claims 32-bit ones.
  ProcessData wrongSize = Block(100, &i.bus, 1, &o.bus, 1, kSample32);
  EXPECT_EQ(inst->Process(wrongSize), kResultOk);
  // Covers the negative block too, which was given the same output buffers.
  EXPECT_TRUE(SameSamples(out[0], Filled(1, 100, 0.5)[0]));

  EXPECT_EQ(ProcessNull(inst->processor), kInvalidArgument);

  // The third field is the maximum block size, here -64. Set-up accepts it, but the 10-sample
  // block that follows must leave the output at 0.5.
  ProcessSetup setup = {kRealtime, kSample32, -64, kRate};
  EXPECT_EQ(inst->processor->setupProcessing(setup), kResultOk);
  Buffers32 in32 = Narrow(Signal(10)), out32(2, std::vector<float>(10, 0.5f));
  EXPECT_EQ(inst->Process32(in32, out32, 10), kResultOk);
  EXPECT_TRUE(SameSamples(hosttest::Widen(out32[0]), Filled(1, 10, 0.5)[0]));
}

}  // namespace
