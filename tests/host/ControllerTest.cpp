// The edit controller and unit answers a host reads after initialize.
#include "tests/host/HostTestUtil.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Instance;
using hosttest::kBypassId;
using hosttest::kPresetId;
using testhost::ToUtf16;
using testhost::ToUtf8;

namespace {

// Checks what the edit controller and the unit interface answer to a host: parameter records,
// normalized values, conversions to and from text and plain values, program lists, and the
// initialize and terminate cycle. Most tests take a ready instance, walk a table of inputs with
// expected answers and compare them exactly. The plug-in's own parameters have ids 0 to 4; the
// preset and the host bypass have ids of their own, and several tests show where those two are
// answered differently. Tests that need their own host context or watch the life cycle initialize
// the instance by hand.
TEST(Controller, HostParameterTable)
{
  Instance inst;
  // The rows stand in index order: preset and host bypass come first, so parameter id 0 sits at
  // index 2 and id 4 at index 6. Two rows are titled "Bypass"; only the id tells the host's switch
  // from the plug-in's own.
  struct Row
  {
    ParamID id;
    const char* title;
    const char* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
  } rows[] = {
    {kPresetId, "Preset", "", 1, 0.0, 0x8000}, {kBypassId, "Bypass", "", 1, 0.0, 0x10009},
    {0, "Gain", "%", 0, 0.5, 1},               {1, "Low", "%", 0, 0.5, 1},
    {2, "High", "%", 0, 0.5, 1},               {3, "Output", "%", 0, 0.5, 1},
    {4, "Bypass", "", 1, 0.0, 1},
  };
  ASSERT_EQ(inst->controller->getParameterCount(), 7);
  for (int32 i = 0; i < 7; ++i)
  {
    SCOPED_TRACE(i);
    ParameterInfo info = {};
    ASSERT_EQ(inst->controller->getParameterInfo(i, info), kResultOk);
    EXPECT_EQ(info.id, rows[i].id);
    EXPECT_EQ(ToUtf8(info.title), rows[i].title);
    EXPECT_EQ(ToUtf8(info.units), rows[i].units);
    EXPECT_EQ(ToUtf8(info.shortTitle), "");
    EXPECT_EQ(info.stepCount, rows[i].stepCount);
    EXPECT_EQ(info.defaultNormalizedValue, rows[i].defaultNormalized);
    EXPECT_EQ(info.flags, rows[i].flags);
    EXPECT_EQ(info.unitId, 0);
  }
  ParameterInfo info = {};
  EXPECT_EQ(inst->controller->getParameterInfo(7, info), kResultFalse);
  EXPECT_EQ(inst->controller->getParameterInfo(-1, info), kResultFalse);
}

TEST(Controller, NormalizedValuesAfterInitialize)
{
  Instance inst;
  // An unknown id such as 99 reads as 0.0, just like a switch that is off, so this call cannot
  // tell a host whether a parameter exists.
  const std::pair<ParamID, double> expected[] = {{0, 0.5}, {1, 0.5}, {2, 0.5}, {3, 0.5}, {4, 0.0},
                                                 {kBypassId, 0.0}, {kPresetId, 0.0}, {99, 0.0}};
  for (auto [id, value] : expected)
    EXPECT_EQ(inst->GetNormalized(id), value) << "id " << id;
}

TEST(Controller, SetParamNormalizedOnlyForOwnParameters)
{
  Instance inst;
  EXPECT_EQ(inst->controller->setParamNormalized(0, 1.0), kResultOk);
  EXPECT_EQ(inst->GetNormalized(0), 1.0);
  EXPECT_EQ(inst->controller->setParamNormalized(4, 0.5), kResultOk);
  EXPECT_EQ(inst->GetNormalized(4), 1.0);  // the integer switch rounds halves up
  // The preset and the host bypass are refused here exactly like ids that do not exist, and their
  // values stay put. The bypass changes through a block's parameter changes or a restored state
  // instead.
  for (ParamID id : {kBypassId, kPresetId, ParamID(5), ParamID(0xFFFFFFFF)})
  {
    EXPECT_EQ(inst->controller->setParamNormalized(id, 1.0), kResultFalse) << id;
    EXPECT_EQ(inst->GetNormalized(id), 0.0) << id;
  }
}

TEST(Controller, DisplayStrings)
{
  Instance inst;
  // Gain spans -30 to 30, so 0.75 gives -30 + 0.75 * 60 = 15 and 2.0 gives 90. The switch's text
  // is cut toward zero: 0.7 and -0.5 both show "0", although setting the switch to 0.5 turns it
  // on. A refused id leaves the text empty.
  struct Case
  {
    ParamID id;
    double normalized;
    tresult result;
    const char* text;
  } cases[] = {
    {0, 0.75, kResultOk, "15.00"}, {0, 0.5, kResultOk, "0.00"}, {1, 0.0, kResultOk, "-0.30"},
    {3, 1.0, kResultOk, "15.00"},  {4, 1.0, kResultOk, "1"},    {4, 0.7, kResultOk, "0"},
    {kBypassId, 1.0, kResultFalse, ""}, {kPresetId, 0.0, kResultFalse, ""}, {7, 0.5, kResultFalse, ""},
    // Values outside [0, 1] are mapped as they come, not bounded.
    {0, 2.0, kResultOk, "90.00"}, {0, -1.0, kResultOk, "-90.00"}, {4, 2.0, kResultOk, "2"},
    {4, -7.0, kResultOk, "-7"}, {4, -0.5, kResultOk, "0"}, {4, 5e9, kResultOk, "5000000000"},
    {0, NAN, kResultOk, "nan"}, {4, NAN, kResultOk, "nan"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.normalized));
    String128 text = {};
    EXPECT_EQ(inst->controller->getParamStringByValue(c.id, c.normalized, text), c.result);
    EXPECT_EQ(ToUtf8(text), c.text);
  }
  // Far beyond int: digits, cut to what the host's string holds.
  const std::pair<ParamID, const char*> huge[] = {{0, "6000000000000000"}, {4, "1000000000000000"}};
  // For the gain, 1e300 becomes about 6e301, hence the leading 6. Only the first 16 characters are
  // compared, because a double holds about that many significant digits and the printed ones after
  // them are not zeros.
  for (auto [id, start] : huge)
  {
    String128 text;
    // With no zero in the buffer beforehand, the length of 127 proves that the call itself wrote
    // the terminator into the last of the 128 places.
    std::fill(std::begin(text), std::end(text), TChar('x'));
    EXPECT_EQ(inst->controller->getParamStringByValue(id, 1e300, text), kResultOk);
    const std::string shown = ToUtf8(text);
    EXPECT_EQ(shown.size(), 127u) << id;
    EXPECT_EQ(shown.compare(0, 16, start), 0) << shown;
  }
}

TEST(Controller, ValuesFromStrings)
{
  Instance inst;
  // Text is read as a plain value, bounded to the range and then normalized: "12" gives (12 + 30)
  // / 60 = 0.7, "100" is held at 30 and gives 1.0. Text without a number counts as 0, which is the
  // middle of the gain's range, so "loud" gives 0.5. Unlike setParamNormalized, this call also
  // serves the preset and host bypass ids.
  struct Case
  {
    ParamID id;
    const char* text;
    tresult result;
    double normalized;
  } cases[] = {
    {0, "12", kResultOk, 0.7},  {0, "100", kResultOk, 1.0},     {0, "loud", kResultOk, 0.5},
    {0, " -30", kResultOk, 0.0}, {2, "0.425", kResultOk, 0.75},  {4, "1", kResultOk, 1.0},
    {kBypassId, "on", kResultOk, 1.0}, {kBypassId, "off", kResultOk, 0.0}, {kPresetId, "1", kResultOk, 1.0},
    {99, "1", kResultFalse, -1.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.id) + " \"" + c.text + "\"");
    std::u16string text = ToUtf16(c.text);
    // Lies outside the normalized range, so a refused call that wrote a result anyway would be
    // noticed.
    ParamValue value = -1.0;
    EXPECT_EQ(inst->controller->getParamValueByString(c.id, reinterpret_cast<TChar*>(&text[0]), value), c.result);
    EXPECT_EQ(value, c.normalized);
  }
}

// Host text that is no valid UTF-16 (a surrogate without its partner), or a host name that
// fills its whole buffer without a terminating zero, gets an answer, not an exception.
TEST(Controller, MalformedHostText)
{
  for (const std::u16string& name : {std::u16string(u"Host \xD800"), std::u16string(u"\xDC00Host"),
                                      std::u16string(128, u'h')})
  {
    Instance inst(kSample64, false);
    // Declared after the instance and therefore destroyed before it, which is why terminate is
    // called inside the loop, while the host context still exists.
    testhost::NamedHostApplication app(name);
    EXPECT_EQ(inst->component->initialize(&app), kResultOk);
    EXPECT_EQ(inst->controller->getParameterCount(), 7);
    EXPECT_EQ(inst->component->terminate(), kResultOk);
  }

  Instance inst;
  // Digits before the broken character still count, so the first row gives 0.7. A broken character
  // in front stops the number at once, leaving 0 and thus 0.5. For the preset the whole text is
  // refused and the value stays untouched. The literals are split because a following digit would
  // otherwise become part of the hex escape.
  struct Case
  {
    ParamID id;
    std::u16string text;
    tresult result;
    double normalized;
  } cases[] = {
    {0, u"12\xD800", kResultOk, 0.7},
    {0, u"\xDC00" u"12", kResultOk, 0.5},  // no number
    {kPresetId, u"1\xD800" u"2", kResultFalse, -1.0},
  };
  for (Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    ParamValue value = -1.0;
    EXPECT_EQ(inst->controller->getParamValueByString(c.id, &c.text[0], value), c.result);
    EXPECT_EQ(value, c.normalized);
  }
}

TEST(Controller, Conversions)
{
  Instance inst;
  // Serves both directions: the first table feeds in the normalized value and expects the plain
  // one, the second does the reverse.
  struct Case
  {
    ParamID id;
    double normalized;  // into normalizedParamToPlain
    double plain;
  } toPlain[] = {
    {0, 0.75, 15.0}, {0, 1.5, 60.0}, {3, 0.0, -15.0}, {4, 1.0, 1.0},
    {kBypassId, 1.0, 1.0}, {kPresetId, 0.5, 0.5}, {99, 0.25, 0.25},
  };
  for (const Case& c : toPlain)
    EXPECT_EQ(inst->controller->normalizedParamToPlain(c.id, c.normalized), c.plain) << c.id;
  // This direction bounds the result, unlike the one above: 100 is beyond the gain's 30 and gives
  // 1.0, and -1 is below the -0.3 of parameter 1 and gives 0.0. Ids outside the plug-in's own
  // parameters pass through unchanged both ways, so 7.0 stays 7.0.
  Case toNormalized[] = {
    {0, 0.75, 15.0}, {0, 1.0, 100.0}, {1, 0.0, -1.0}, {kBypassId, 7.0, 7.0}, {99, 3.5, 3.5},
  };
  for (const Case& c : toNormalized)
    EXPECT_EQ(inst->controller->plainParamToNormalized(c.id, c.plain), c.normalized) << c.id;
}

TEST(Controller, UnitsAndProgramLists)
{
  Instance inst;
  IUnitInfo* units = inst->unitInfo;
  ASSERT_TRUE(units);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo unit = {};
  ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(ToUtf8(unit.name), "Root Unit");
  EXPECT_EQ(unit.programListId, -1);
  EXPECT_EQ(units->getUnitInfo(1, unit), kResultFalse);

  // The count is 0, yet index 0 still describes a list. A host that goes by the count, or by the
  // root unit's programListId of -1, does not come across it.
  EXPECT_EQ(units->getProgramListCount(), 0);
  ProgramListInfo list = {};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, int32(kPresetId));
  EXPECT_EQ(ToUtf8(list.name), "Factory Presets");
  EXPECT_EQ(list.programCount, 1);
  EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);

  String128 name = {};
  ASSERT_EQ(units->getProgramName(kPresetId, 0, name), kResultOk);
  EXPECT_EQ(ToUtf8(name), "-");
  // Index 1 lies past the single program but is accepted with an empty name; the buffer held "-"
  // before, so the call must have written to it. Only an unknown list id is refused.
  ASSERT_EQ(units->getProgramName(kPresetId, 1, name), kResultOk);
  EXPECT_EQ(ToUtf8(name), "");
  EXPECT_EQ(units->getProgramName(0, 0, name), kResultFalse);
  EXPECT_EQ(units->getSelectedUnit(), 0);

  UnitID byBus = 0;
  const tresult notImplemented[] = {
    units->getProgramInfo(kPresetId, 0, "name", name),
    units->hasProgramPitchNames(kPresetId, 0),
    units->getProgramPitchName(kPresetId, 0, 60, name),
    units->selectUnit(0),
    units->getUnitByBus(kAudio, kInput, 0, 0, byBus),
    units->setUnitProgramData(kPresetId, 0, nullptr),
  };
  for (tresult r : notImplemented)
    EXPECT_EQ(r, kNotImplemented);
}

TEST(Controller, FixedAnswers)
{
  Instance inst;
  IEditController2* c2 = inst->controller2;
  ASSERT_TRUE(c2);
  EXPECT_EQ(c2->setKnobMode(kLinearMode), kResultOk);
  EXPECT_EQ(c2->openHelp(false), kResultFalse);
  EXPECT_EQ(c2->openAboutBox(false), kResultFalse);
  EXPECT_EQ(inst->controller->setComponentState(nullptr), kNotImplemented);
  EXPECT_EQ(inst->controller->createView("no such view"), nullptr);
  EXPECT_EQ(inst->controller->createView(nullptr), nullptr);

  TUID cid = {};
  RoutingInfo in = {}, out = {};
  EXPECT_EQ(inst->component->getControllerClassId(cid), kNotImplemented);
  EXPECT_EQ(inst->component->setIoMode(kSimple), kNotImplemented);
  EXPECT_EQ(inst->component->getRoutingInfo(in, out), kNotImplemented);
  EXPECT_EQ(inst->processor->setProcessing(true), kNotImplemented);
  EXPECT_EQ(inst->processor->getLatencySamples(), 0u);
  EXPECT_EQ(inst->processor->getTailSamples(), 0u);
  EXPECT_EQ(inst->component->setActive(false), kResultOk);
}

TEST(Controller, InitializeTerminateCycle)
{
  Instance inst(kSample64, false);
  ASSERT_EQ(inst->Initialize(), kResultOk);
  EXPECT_EQ(inst->controller->getParameterCount(), 7);
  // Moves the value off its default, so the 0.5 read after the refused initialize can only come
  // from the preset being restored.
  inst->controller->setParamNormalized(0, 1.0);

  // A second initialize without terminate is refused but still restores preset 0.
  EXPECT_EQ(inst->component->initialize(inst->HostContext()), kResultFalse);
  EXPECT_EQ(inst->controller->getParameterCount(), 7);
  // Still one bus and seven parameters: the refused call must not add a second set.
  EXPECT_EQ(inst->component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(inst->GetNormalized(0), 0.5);

  // terminate drops busses and host parameters; the values stay.
  inst->controller->setParamNormalized(1, 1.0);
  EXPECT_EQ(inst->Terminate(), kResultOk);
  EXPECT_EQ(inst->controller->getParameterCount(), 0);
  EXPECT_EQ(inst->component->getBusCount(kAudio, kOutput), 0);
  EXPECT_EQ(inst->GetNormalized(1), 1.0);
  EXPECT_EQ(inst->handler.RefCount(), 1);  // the handler was given back

  ASSERT_EQ(inst->Initialize(), kResultOk);
  EXPECT_EQ(inst->controller->getParameterCount(), 7);
  // The 1.0 that outlived terminate is replaced by the preset's value once initialize runs again.
  EXPECT_EQ(inst->GetNormalized(1), 0.5);
}

TEST(Controller, InitializeWithoutContextOnlyOnce)
{
  Instance inst(kSample64, false);
  // A missing host context is no reason to refuse. The second call fails because the instance is
  // already initialized, and the counts below show that nothing was added twice.
  EXPECT_EQ(inst->component->initialize(nullptr), kResultOk);
  EXPECT_EQ(inst->component->initialize(nullptr), kResultFalse);
  EXPECT_EQ(inst->controller->getParameterCount(), 7);
  EXPECT_EQ(inst->component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(inst->component->terminate(), kResultOk);
}

TEST(Controller, InstancesAreIndependent)
{
  Instance a, b;
  a->controller->setParamNormalized(2, 0.9);
  // Parameter values kept in storage common to all instances would make b read 0.9 as well.
  EXPECT_EQ(a->GetNormalized(2), 0.9);
  EXPECT_EQ(b->GetNormalized(2), 0.5);
}

}  // namespace
