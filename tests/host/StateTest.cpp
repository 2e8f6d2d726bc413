// The saved state: the 44-byte record through the controller, the empty component state, and
// what partial or failing streams leave behind.
#include "tests/host/HostTestUtil.h"
#include "tests/host/ReferenceWexan.h"

#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Buffers;
using hosttest::Filled;
using hosttest::Instance;
using hosttest::kBypassId;
using hosttest::Record;
using hosttest::SameSamples;
using hosttest::Signal;
using testhost::TestStream;

namespace {

const std::vector<uint8_t> kExample = {
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x40, 0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xd0, 0xbf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0xc0,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f, 0x01, 0x00, 0x00, 0x00};

// The first n bytes, for streams that end early. n must not exceed the size of bytes; 0 gives an
// empty vector.
std::vector<uint8_t> Prefix(const std::vector<uint8_t>& bytes, size_t n)
{
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n));
}

TEST(State, FreshInstanceWritesFortyFourZeroBytes)
{
  Instance inst;
  // Starts as a failure, so the check below shows that GetState really stored the controller's
  // answer.
  tresult r = kResultFalse;
  EXPECT_EQ(inst->GetState(&r), std::vector<uint8_t>(44, 0));
  EXPECT_EQ(r, kResultOk);
}

TEST(State, ExampleRecordRestoresAndWritesBackTheSameBytes)
{
  Instance inst;
  ASSERT_EQ(inst->SetState(kExample), kResultOk);
  const std::pair<ParamID, double> normalized[] = {
    {0, 0.6}, {3, 0.4}, {4, 1.0}, {kBypassId, 1.0}};
  for (auto [id, value] : normalized)
    EXPECT_EQ(inst->GetNormalized(id), value) << id;
  Record r = Record::From(inst->GetState());
  // Parameters 1 and 2 are compared as plain values taken from the record that is written back,
  // the others above by their normalized values.
  EXPECT_EQ(r.values[1], 0.1);
  EXPECT_EQ(r.values[2], -0.25);
  EXPECT_EQ(inst->GetState(), kExample);
}

// Plain values beyond a parameter's range come back at its limit (45.0 as 30.0, -20.0 as -15.0),
// while a value inside the range is kept exactly, even between steps (1.234567). Any nonzero flag
// comes back as 1.
TEST(State, RestoredValuesAreBoundedNotSnapped)
{
  struct Case
  {
    const char* name;
    Record in;
    Record out;
  } cases[] = {
    {"out of range", {{45.0, -1.0, 0.9, -20.0, 2.0}, 0}, {{30.0, -0.3, 0.85, -15.0, 1.0}, 0}},
    {"between steps", {{1.234567, 0.0, 0.0, 0.0, 0.7}, 0}, {{1.234567, 0.0, 0.0, 0.0, 0.7}, 0}},
    {"flag 2 is on", {{0, 0, 0, 0, 0}, 2}, {{0, 0, 0, 0, 0}, 1}},
    {"negative flag is on", {{0, 0, 0, 0, 0}, -1}, {{0, 0, 0, 0, 0}, 1}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Instance inst;
    ASSERT_EQ(inst->SetState(c.in.Bytes()), kResultOk);
    EXPECT_EQ(inst->GetState(), c.out.Bytes());
  }
}

// The comparison is made on bytes because a NaN never equals itself, so comparing doubles would
// fail even for an exact round trip.
TEST(State, NanPassesThrough)
{
  Instance inst;
  Record in;
  in.values[0] = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(inst->SetState(in.Bytes()), kResultOk);
  EXPECT_EQ(inst->GetState(), in.Bytes());  // the same bits
}

// Streams that deliver less than the record, or fail on the flag: every undelivered byte keeps
// the current value's byte. High's low four bytes differ between the current and the incoming
// value, so a mix can be told from either.
TEST(State, PartialStreams)
{
  const Record current{{6.0, 0.1, 0.1, -3.0, 1.0}, 1};
  // With little-endian doubles, 20 bytes cover the first two values and the low half of the third.
  // The third then has the high half of 0.1 and the low half of -0.3, which is the 0.09999997...
  // of twenty; the last two values stay current.
  const Record incoming{{12.0, -0.2, -0.3, 7.0, 0.0}, 0};
  // High just below its maximum with zero low bytes; the low bytes of 0.1 lift it above 0.85.
  const Record nearMax{{6.0, 0.1, 0.84999990463256836, -3.0, 1.0}, 1};
  // Mixing this 0.1 into nearMax puts larger low bytes under the unchanged high half, so the sum
  // passes 0.85 and the expected value is the limit, 0.85.
  const Record incomingHigh{{12.0, -0.2, 0.1, 7.0, 0.0}, 0};
  const Record twenty{{12.0, -0.2, 0.099999976158142087, -3.0, 1.0}, 0};
  // All five values arrive but the flag read fails, so the current flag 1 stays and the failure is
  // returned. When the flag read succeeds without delivering a byte, the flag becomes 0 instead.
  const Record forty{{12.0, -0.2, -0.3, 7.0, 0.0}, 1};

  struct Case
  {
    const char* name;
    const Record& before;
    const Record& sent;
    size_t bytesInStream;
    size_t deliverLimit;
    // Counted from 0: the parameters are read in call 0 and the flag in call 1. A failing call 0
    // leaves the stream position at 0, so a flag read after it gets the first four bytes of 12.0,
    // which are zero; hence flag 0 in the last case.
    int failReadCall;
    tresult result;
    Record expected;
  } cases[] = {
    {"20 bytes", current, incoming, 20, SIZE_MAX, -1, kResultOk, twenty},
    {"20 bytes, High mixed above its maximum", nearMax, incomingHigh, 20, SIZE_MAX, -1, kResultOk,
     {{12.0, -0.2, 0.85, -3.0, 1.0}, 0}},
    {"40 bytes, flag read delivers nothing", current, incoming, 40, SIZE_MAX, -1, kResultOk,
     {{12.0, -0.2, -0.3, 7.0, 0.0}, 0}},
    {"40 bytes, flag read fails", current, incoming, 40, SIZE_MAX, 1, kResultFalse, forty},
    {"44 bytes, stream stops after 20", current, incoming, 44, 20, -1, kResultOk, twenty},
    {"empty stream", current, incoming, 0, SIZE_MAX, -1, kResultOk, {{6.0, 0.1, 0.1, -3.0, 1.0}, 0}},
    {"parameter read fails", current, incoming, 44, SIZE_MAX, 0, kResultOk, {{6.0, 0.1, 0.1, -3.0, 1.0}, 0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Instance inst;
    ASSERT_EQ(inst->SetState(c.before.Bytes()), kResultOk);
    // The starting record must come back unchanged, or the mixes expected below would begin from
    // other bytes.
    ASSERT_EQ(inst->GetState(), c.before.Bytes());
    TestStream stream(Prefix(c.sent.Bytes(), c.bytesInStream));
    stream.mDeliverLimit = c.deliverLimit;
    stream.mFailReadCall = c.failReadCall;
    EXPECT_EQ(inst->SetState(stream), c.result);
    Record got = Record::From(inst->GetState());
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(got.values[i], c.expected.values[i]) << "parameter " << i;
    EXPECT_EQ(got.hostBypass, c.expected.hostBypass);
  }
}

TEST(State, ReadsNoMoreThanTheRecord)
{
  Instance inst;
  std::vector<uint8_t> bytes = kExample;
  // The tail of 0xEE bytes makes the stream longer than the record. Reading has to stop at byte 44
  // after two calls, one for the values and one for the flag.
  bytes.resize(100, 0xEE);
  TestStream stream(bytes);
  ASSERT_EQ(inst->SetState(stream), kResultOk);
  EXPECT_EQ(stream.mPos, 44u);
  EXPECT_EQ(stream.mReadCalls, 2);
  EXPECT_EQ(inst->GetState(), kExample);
}

TEST(State, WriteFailuresGoUnnoticed)
{
  Instance inst;
  TestStream stream;
  stream.mFailWrites = true;
  EXPECT_EQ(inst->controller->getState(&stream), kResultOk);
  // The second write is still attempted after the first has failed, and neither failure reaches
  // the caller.
  EXPECT_EQ(stream.mWriteCalls, 2);
}

TEST(State, NullStreamIsRefused)
{
  Instance inst;
  EXPECT_EQ(inst->controller->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(inst->controller->setState(nullptr), kInvalidArgument);
}

// The component's state is empty; the controller's is the record, whichever pointer the host uses.
TEST(State, ComponentAndControllerAnswerApart)
{
  Instance inst;
  ASSERT_EQ(inst->SetState(kExample), kResultOk);
  IComponent* viaController = nullptr;
  IEditController* viaComponent = nullptr;
  // Each successful query adds a reference, which the releases at the end of the test give back.
  ASSERT_EQ(inst->controller->queryInterface(IComponent::iid, reinterpret_cast<void**>(&viaController)), kResultOk);
  ASSERT_EQ(inst->component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&viaComponent)), kResultOk);
  for (IComponent* component : {inst->component, viaController})
  {
    TestStream out;
    EXPECT_EQ(component->getState(&out), kNotImplemented);
    // The call counts show that the stream was not touched at all, which the result code alone
    // would not tell.
    EXPECT_EQ(out.mWriteCalls, 0);
    TestStream in(kExample);
    EXPECT_EQ(component->setState(&in), kNotImplemented);
    EXPECT_EQ(in.mReadCalls, 0);
  }
  for (IEditController* controller : {inst->controller, viaComponent})
  {
    // The zeros are restored first so that the example has something to change. Without them the
    // controller would already hold the example from the start of the test, and a setState that
    // did nothing would pass.
    TestStream zeros(std::vector<uint8_t>(44, 0)), example(kExample), out;
    EXPECT_EQ(controller->setState(&zeros), kResultOk);
    EXPECT_EQ(controller->setState(&example), kResultOk);
    EXPECT_EQ(example.mPos, 44u);
    EXPECT_EQ(controller->getState(&out), kResultOk);
    EXPECT_EQ(out.mData, kExample);
  }
  viaController->release();
  viaComponent->release();
}

// Saving and restoring its own record changes nothing: the next block sounds as it would have.
TEST(State, RoundTripChangesNothing)
{
  testhost::ParamChanges settings;
  settings.Add(0, {0.8});
  settings.Add(2, {0.3});
  // Both instances get the same settings and the same first block; only a then saves and restores,
  // so b shows what the next block should be.
  Instance a, b;
  for (Instance* inst : {&a, &b})
  {
    Buffers in = Signal(300), out = Filled(2, 300, 0.0);
    ASSERT_EQ((*inst)->Process64(in, out, 300, &settings), kResultOk);
  }
  std::vector<uint8_t> saved = a->GetState();
  ASSERT_EQ(a->SetState(saved), kResultOk);
  EXPECT_EQ(a->GetState(), saved);
  // The second block depends on what the first one left in the processing, so a restore that reset
  // or disturbed that would show up as differing samples.
  Buffers in = Signal(400), outA = Filled(2, 400, 0.0), outB = Filled(2, 400, 0.0);
  ASSERT_EQ(a->Process64(in, outA, 400), kResultOk);
  ASSERT_EQ(b->Process64(in, outB, 400), kResultOk);
  EXPECT_TRUE(SameSamples(outA[0], outB[0]));
  EXPECT_TRUE(SameSamples(outA[1], outB[1]));
}

}  // namespace
