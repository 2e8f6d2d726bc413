// The controller's calls on the main thread against process on an audio thread, and instances set
// up on several threads at once. Run under ThreadSanitizer in CI: any data race fails the run.
#include "tests/host/HostTestUtil.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using hosttest::Buffers;
using hosttest::Filled;
using hosttest::Instance;
using hosttest::kBypassId;
using hosttest::kPresetId;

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


// Nothing in VST3 ties instances to one thread: each of these host threads initialises and
// queries an instance of its own while the others do the same, so the module's text conversions
// (host name, parameter titles and texts, unit and program names) run side by side.
TEST(Threads, InstancesInitialisedAndQueriedOnSeveralThreads)
{
  testhost::Session session;
  ASSERT_TRUE(session.Ok()) << session.Error();
  constexpr int kThreads = 4, kRounds = 20;
  std::vector<std::unique_ptr<testhost::Plugin>> plugins;
  for (int t = 0; t < kThreads; ++t)
  {
    plugins.push_back(session.NewPlugin());
    ASSERT_TRUE(plugins.back());
  }
  // Its name needs no conversion on the host's side: the only shared text state is the module's.
  testhost::NamedHostApplication app(u"Threaded H\u00f6st");
  auto is = [](const TChar* text, const std::u16string& expected) { return std::u16string(text) == expected; };
  std::atomic<int> ready{0}, failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      testhost::Plugin& p = *plugins[size_t(t)];
      ++ready;
      while (ready < kThreads)
        std::this_thread::yield();
      for (int round = 0; round < kRounds; ++round)
      {
        std::u16string twelve = u"12", half = u"0.5";
        String128 text = {};
        ParamValue gain = 0.0, preset = 0.0;
        ParameterInfo info = {};
        UnitInfo unit = {};
        ProgramListInfo list = {};
        const bool ok =
          p.component->initialize(&app) == kResultOk && p.controller->getParameterInfo(2, info) == kResultOk &&
          is(info.title, u"Gain") && is(info.units, u"%") &&
          p.controller->getParamStringByValue(0, 0.75, text) == kResultOk && is(text, u"15.00") &&
          p.controller->getParamValueByString(0, &twelve[0], gain) == kResultOk && gain == 0.7 &&
          p.controller->getParamValueByString(kPresetId, &half[0], preset) == kResultOk && preset == 0.5 &&
          p.unitInfo->getUnitInfo(0, unit) == kResultOk && is(unit.name, u"Root Unit") &&
          p.unitInfo->getProgramListInfo(0, list) == kResultOk && is(list.name, u"Factory Presets") &&
          p.unitInfo->getProgramName(kPresetId, 0, text) == kResultOk && is(text, u"-") &&
          p.component->terminate() == kResultOk;
        if (!ok)
          ++failures;
      }
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
