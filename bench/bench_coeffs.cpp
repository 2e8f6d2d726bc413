// Cost per call of the tone networks and the smoother. Settings and inputs change every call
// (taken round-robin from a table) so no call can be hoisted out of the loop.
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"
#include "Coeffs/Smooth.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Must stay a power of two: the loops wrap their index with & (kTable - 1), so after 1023 comes
// 1024 & 1023 = 0.
constexpr int kTable = 1024;

// Three parallel tables of kTable entries, read by one shared index. The fixed seed gives every
// run the same values. Boost, cut and sample are drawn in turn from one generator, so reordering
// the draws changes all three tables.
struct Settings
{
  std::vector<double> boost, cut, sample;
  explicit Settings(double maxBoost, double maxCut)
  {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> b(0.0, maxBoost), c(0.0, maxCut), s(-1.0, 1.0);
    for (int i = 0; i < kTable; ++i)
    {
      boost.push_back(b(rng));
      cut.push_back(c(rng));
      sample.push_back(s(rng));
    }
  }
};

// Built on the first call, which main makes while registering, so filling the table stays out of
// the timed loops.
const Settings& LowSettings()
{
  static const Settings s(0.3, 0.3);
  return s;
}

const Settings& HighSettings()
{
  static const Settings s(1.0, 0.85);
  return s;
}

// Nothing else reads the coefficients, so without these sinks the compiler could drop the
// calculation being timed. All six are kept because each has its own expression.
template <class Network>
void KeepCoefficients(Network& n)
{
  benchmark::DoNotOptimize(n.a0);
  benchmark::DoNotOptimize(n.a1);
  benchmark::DoNotOptimize(n.a2);
  benchmark::DoNotOptimize(n.b0);
  benchmark::DoNotOptimize(n.b1);
  benchmark::DoNotOptimize(n.b2);
}

template <class Network>
void BM_Calc(benchmark::State& state, const Settings& s)
{
  Network n;
  double rate = 48000.0;
  int i = 0;
  for (auto _ : state)
  {
    // Makes the rate opaque on every pass. As a known constant, its sub-expressions could be
    // folded or hoisted, which would hide the very work that Prepared saves.
    benchmark::DoNotOptimize(rate);
    n.Calc(rate, s.boost[i], s.cut[i]);
    KeepCoefficients(n);
    i = (i + 1) & (kTable - 1);
  }
}

template <class Network>
void BM_PreparedCalc(benchmark::State& state, const Settings& s)
{
  Network n;
  typename Network::Prepared prepared;
  // Outside the loop on purpose: only the per-sample part is timed here.
  prepared.Prepare(48000.0);
  int i = 0;
  for (auto _ : state)
  {
    prepared.Calc(n, s.boost[i], s.cut[i]);
    KeepCoefficients(n);
    i = (i + 1) & (kTable - 1);
  }
}

// Left and right channel together; counted per channel so it compares with the lines above.
template <class Network>
void BM_PreparedCalc2(benchmark::State& state, const Settings& s)
{
  Network left, right;
  typename Network::Prepared prepared;
  prepared.Prepare(48000.0);
  int i = 0;
  for (auto _ : state)
  {
    // The right channel takes the entry after the left one, and i then moves on by one, so each
    // entry serves first as right and then as left. At i = 1023, j wraps to 0.
    const int j = (i + 1) & (kTable - 1);
    prepared.Calc2(left, right, s.boost[i], s.cut[i], s.boost[j], s.cut[j]);
    KeepCoefficients(left);
    KeepCoefficients(right);
    i = j;
  }
  // This affects only the items rate; the reported time per iteration still covers both channels.
  state.SetItemsProcessed(2 * state.iterations());
}

template <class Network>
void BM_Process(benchmark::State& state, const Settings& s)
{
  Network n;
  // Needed before the first Process: a new network has a0 = 0, and the step divides by a0. The
  // coefficients then stay fixed, so the loop times the step alone, each one using the state left
  // by the last.
  n.Calc(48000.0, s.boost[0], s.cut[0]);
  int i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(n.Process(s.sample[i]));
    i = (i + 1) & (kTable - 1);
  }
}

void BM_SmoothProcess(benchmark::State& state)
{
  const Settings& s = LowSettings();
  Smooth smooth;
  // Without this call the smoother would just pass its target through (coefficients 1 and 0). At
  // 10 Hz and 48000 the feedback is exp(-0.001309), about 0.99869, so each step covers about 0.13%
  // of the remaining distance.
  smooth.SetFrequency(10.0, 48000.0);
  int i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(smooth.Process(s.boost[i]));
    i = (i + 1) & (kTable - 1);
  }
}

// What the chain spends per frame on coefficients: both channels of both networks.
void BM_FrameCoefficients_Calc(benchmark::State& state)
{
  const Settings& lo = LowSettings();
  const Settings& hi = HighSettings();
  PM100Hz lowL, lowR;
  PM10k highL, highR;
  double rate = 48000.0;
  int i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(rate);
    const int j = (i + 1) & (kTable - 1);
    lowL.Calc(rate, lo.boost[i], lo.cut[i]);
    lowR.Calc(rate, lo.boost[j], lo.cut[j]);
    highL.Calc(rate, hi.boost[i], hi.cut[i]);
    highR.Calc(rate, hi.boost[j], hi.cut[j]);
    KeepCoefficients(lowL);
    KeepCoefficients(lowR);
    KeepCoefficients(highL);
    KeepCoefficients(highR);
    i = j;
  }
}

// Uses the same tables and the same i and j pairing as BM_FrameCoefficients_Calc, so the two times
// compare directly per frame.
void BM_FrameCoefficients_Prepared(benchmark::State& state)
{
  const Settings& lo = LowSettings();
  const Settings& hi = HighSettings();
  PM100Hz lowL, lowR;
  PM10k highL, highR;
  PM100Hz::Prepared lowPrepared;
  PM10k::Prepared highPrepared;
  lowPrepared.Prepare(48000.0);
  highPrepared.Prepare(48000.0);
  int i = 0;
  for (auto _ : state)
  {
    const int j = (i + 1) & (kTable - 1);
    lowPrepared.Calc2(lowL, lowR, lo.boost[i], lo.cut[i], lo.boost[j], lo.cut[j]);
    highPrepared.Calc2(highL, highR, hi.boost[i], hi.cut[i], hi.boost[j], hi.cut[j]);
    KeepCoefficients(lowL);
    KeepCoefficients(lowR);
    KeepCoefficients(highL);
    KeepCoefficients(highR);
    i = j;
  }
}

void BM_Prepare_PM10k(benchmark::State& state)
{
  PM10k::Prepared prepared;
  double rate = 48000.0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(rate);
    prepared.Prepare(rate);
    // Keeps the whole evaluator alive, since no Calc follows to use the stored values.
    benchmark::DoNotOptimize(prepared);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("PM100Hz/Calc", BM_Calc<PM100Hz>, LowSettings());
  RegisterBenchmark("PM10k/Calc", BM_Calc<PM10k>, HighSettings());
  RegisterBenchmark("PM100Hz/PreparedCalc", BM_PreparedCalc<PM100Hz>, LowSettings());
  RegisterBenchmark("PM10k/PreparedCalc", BM_PreparedCalc<PM10k>, HighSettings());
  RegisterBenchmark("PM100Hz/PreparedCalc2", BM_PreparedCalc2<PM100Hz>, LowSettings());
  RegisterBenchmark("PM10k/PreparedCalc2", BM_PreparedCalc2<PM10k>, HighSettings());
  RegisterBenchmark("PM10k/Prepare", BM_Prepare_PM10k);
  RegisterBenchmark("PM100Hz/Process", BM_Process<PM100Hz>, LowSettings());
  RegisterBenchmark("PM10k/Process", BM_Process<PM10k>, HighSettings());
  RegisterBenchmark("Smooth/Process", BM_SmoothProcess);
  RegisterBenchmark("Frame/FourCalc", BM_FrameCoefficients_Calc);
  RegisterBenchmark("Frame/FourPrepared", BM_FrameCoefficients_Prepared);
  // Initialize takes the flags it knows out of argv, so whatever is left is reported as
  // unrecognised and ends the run with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
