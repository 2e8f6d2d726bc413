// Cost per frame of the whole chain at 48 kHz stereo. The worst case first: Low, High and Output
// change every 512 frames, so no smoother settles and every coefficient moves; the same glides
// again cut into blocks of 1 and 16 frames, as hosts cut them at automation points; then settings
// held steady until every smoother has settled, and the same settings reached after High went
// below 0 and back, which leaves the high-cut smoother on a subnormal number. The product's fast
// chain and the plain chain (coefficients from Calc every frame) run in the same binary, all
// repetitions interleaved; the summary gives the medians and their ratios.
#include "tests/plugin/WexanProbe.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kFramesPerRound = 512;  // one settings change per round while gliding
constexpr double kRate = 48000.0;
constexpr int kSettings = 64;

struct Workload
{
  std::vector<double> left, right;
  std::vector<double> low, high, output;  // normalised, one triple per round
  Workload()
  {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> sample(-0.7, 0.7), setting(0.0, 1.0);
    for (int i = 0; i < kFramesPerRound * 8; ++i)
    {
      left.push_back(sample(rng));
      right.push_back(sample(rng));
    }
    for (int i = 0; i < kSettings; ++i)
    {
      low.push_back(setting(rng));
      high.push_back(setting(rng));
      output.push_back(setting(rng));
    }
  }
};

const Workload& Work()
{
  static const Workload w;
  return w;
}

enum class Session { kGliding, kSteady, kAfterSubnormal };

void ProcessFrames(Wexan& plug, bool fast, const double* left, const double* right, double* outL, double* outR,
                   int frames, int blockSize)
{
  for (int at = 0; at < frames; at += blockSize)
  {
    const int n = frames - at < blockSize ? frames - at : blockSize;
    double* in[2] = {const_cast<double*>(left + at), const_cast<double*>(right + at)};
    double* out[2] = {outL + at, outR + at};
    if (fast)
      plug.ProcessDoubleReplacing(in, out, n);
    else
      plug.ProcessDoubleReplacingReference(in, out, n);
  }
}

std::vector<double> SmoothedValues(const Wexan& plug)
{
  std::vector<double> v;
  for (const Smooth* s : WexanProbe::Smoothers(plug)) v.push_back(s->mSmoothed);
  return v;
}

// Runs the chain until no smoother moves any more (bit for bit); false if that never happens.
bool Settle(Wexan& plug, bool fast)
{
  const Workload& w = Work();
  std::vector<double> outL(kFramesPerRound), outR(kFramesPerRound);
  for (int round = 0; round < 4000; ++round)
  {
    const std::vector<double> before = SmoothedValues(plug);
    ProcessFrames(plug, fast, w.left.data(), w.right.data(), outL.data(), outR.data(), kFramesPerRound,
                  kFramesPerRound);
    const std::vector<double> after = SmoothedValues(plug);
    if (std::memcmp(before.data(), after.data(), sizeof(double) * before.size()) == 0) return true;
  }
  return false;
}

// kSession, kFast, and the block size as the benchmark's argument.
template <Session kSession, bool kFast>
void BM_Chain(benchmark::State& state)
{
  const Workload& w = Work();
  const int blockSize = static_cast<int>(state.range(0));
  auto plug = WexanProbe::Make(kRate);
  WexanProbe::SetNormalized(*plug, kGain, 0.7);
  if (kSession != Session::kGliding)
  {
    WexanProbe::SetValue(*plug, kLow, 0.18);
    WexanProbe::SetValue(*plug, kOutput, -3.0);
    if (kSession == Session::kAfterSubnormal)
    {
      WexanProbe::SetValue(*plug, kHigh, -0.5);
      if (!Settle(*plug, kFast)) state.SkipWithError("the cut did not settle");
    }
    WexanProbe::SetValue(*plug, kHigh, 0.0);
    if (!Settle(*plug, kFast)) state.SkipWithError("the smoothers did not settle");
    const double highCut = WexanProbe::Smoothers(*plug)[3]->mSmoothed;
    const bool subnormal = std::fpclassify(highCut) == FP_SUBNORMAL;
    if (subnormal != (kSession == Session::kAfterSubnormal)) state.SkipWithError("unexpected high cut");
  }
  std::vector<double> outL(kFramesPerRound), outR(kFramesPerRound);
  int round = 0;
  for (auto _ : state)
  {
    if (kSession == Session::kGliding)
    {
      const int s = round % kSettings;
      WexanProbe::SetNormalized(*plug, kLow, w.low[s]);
      WexanProbe::SetNormalized(*plug, kHigh, w.high[s]);
      WexanProbe::SetNormalized(*plug, kOutput, w.output[s]);
    }
    const int at = (round % 8) * kFramesPerRound;
    ProcessFrames(*plug, kFast, &w.left[at], &w.right[at], outL.data(), outR.data(), kFramesPerRound, blockSize);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerRound);
}

// The part no evaluation order can save: the six tanh and two sin of every frame, on the same
// driven samples, alone.
void BM_SaturationOnly(benchmark::State& state)
{
  const Workload& w = Work();
  const double g = std::pow(10.0, 12.0 / 20.0);  // Gain at 0.7: +12 dB
  std::vector<double> outL(kFramesPerRound), outR(kFramesPerRound);
  int round = 0;
  for (auto _ : state)
  {
    const int at = (round % 8) * kFramesPerRound;
    for (int i = 0; i < kFramesPerRound; ++i)
    {
      for (int ch = 0; ch < 2; ++ch)
      {
        const double x = ((ch ? w.right : w.left)[at + i] + 1e-10) * g;
        const double x3 = (x * x) * x;
        const double x4 = x3 * x;
        (ch ? outR : outL)[i] = std::sin(0.1 * std::tanh(x4) + 0.1 * std::tanh(x3)) + std::tanh(x);
      }
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * kFramesPerRound);
}

BENCHMARK(BM_SaturationOnly)->Name("Chain/saturation-only")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, Session::kGliding, true)->Name("Chain/fast")->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, Session::kGliding, false)
    ->Name("Chain/reference")
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, Session::kGliding, true)
    ->Name("Chain/fast/block")
    ->Arg(1)
    ->Arg(16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, Session::kSteady, true)
    ->Name("Chain/fast/steady")
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, Session::kAfterSubnormal, true)
    ->Name("Chain/fast/after-subnormal-settle")
    ->Arg(512)
    ->Unit(benchmark::kMicrosecond);

// Collects the medians for the closing lines.
class Reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
      {
        const std::string& args = r.run_name.args;
        mNsPerFrame[r.run_name.function_name + (args.empty() ? "" : "/" + args)] =
            r.GetAdjustedRealTime() * 1e3 / kFramesPerRound;  // us -> ns
      }
  }
  void Summary() const
  {
    const double fast = Get("Chain/fast/512"), ref = Get("Chain/reference/512"), calls = Get("Chain/saturation-only");
    if (fast > 0 && ref > 0)
      std::printf("median ns per frame: fast %.2f, reference %.2f, fast/reference %.3f\n", fast, ref, fast / ref);
    if (calls > 0 && ref > 0)
      std::printf("median ns per frame of the saturation's library calls alone: %.2f (%.3f of the reference)\n", calls,
                  calls / ref);
    const double steady = Get("Chain/fast/steady/512");
    if (steady > 0 && calls > 0)
      std::printf("median ns per frame, steady settings: fast %.2f, library calls %.2f, fast/calls %.3f\n", steady,
                  calls, steady / calls);
    const double one = Get("Chain/fast/block/1"), sixteen = Get("Chain/fast/block/16");
    if (one > 0 && sixteen > 0 && fast > 0)
      std::printf("median ns per frame by block size (gliding): 1: %.2f, 16: %.2f, 512: %.2f, 1/512: %.3f\n", one,
                  sixteen, fast, one / fast);
    const double settled = Get("Chain/fast/after-subnormal-settle/512");
    if (settled > 0 && steady > 0)
      std::printf("median ns per frame after the subnormal settle: fast %.2f, steady fast %.2f, S/F: %.3f\n", settled,
                  steady, settled / steady);
  }

private:
  double Get(const std::string& name) const
  {
    const auto it = mNsPerFrame.find(name);
    return it == mNsPerFrame.end() ? 0.0 : it->second;
  }
  std::map<std::string, double> mNsPerFrame;
};

}  // namespace

int main(int argc, char** argv)
{
  // Repetitions of all variants alternate, so drifts of the machine hit them alike. Flags given
  // on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=15";
  args.insert(args.begin() + 1, {interleave, repetitions});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
