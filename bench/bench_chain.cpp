// Cost per frame of the whole chain at 48 kHz stereo in 512-frame blocks, in its worst case: Low,
// High and Output change every block, so no smoother settles and every coefficient moves. The
// product's fast chain and the plain chain (coefficients from Calc every frame) run in the same
// binary, their repetitions interleaved; the summary gives the medians and their ratio.
#include "tests/plugin/WexanProbe.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr int kSettings = 64;

struct Workload
{
  std::vector<double> left, right;
  std::vector<double> low, high, output;  // normalised, one triple per block
  Workload()
  {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> sample(-0.7, 0.7), setting(0.0, 1.0);
    for (int i = 0; i < kBlock * 8; ++i)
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

template <bool kFast>
void BM_Chain(benchmark::State& state)
{
  const Workload& w = Work();
  auto plug = WexanProbe::Make(kRate);
  WexanProbe::SetNormalized(*plug, kGain, 0.7);
  std::vector<double> outL(kBlock), outR(kBlock);
  int block = 0;
  for (auto _ : state)
  {
    const int s = block % kSettings;
    const int at = (block % 8) * kBlock;
    WexanProbe::SetNormalized(*plug, kLow, w.low[s]);
    WexanProbe::SetNormalized(*plug, kHigh, w.high[s]);
    WexanProbe::SetNormalized(*plug, kOutput, w.output[s]);
    double* in[2] = {const_cast<double*>(&w.left[at]), const_cast<double*>(&w.right[at])};
    double* out[2] = {outL.data(), outR.data()};
    if (kFast)
      plug->ProcessDoubleReplacing(in, out, kBlock);
    else
      plug->ProcessDoubleReplacingReference(in, out, kBlock);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    benchmark::ClobberMemory();
    ++block;
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// The part no evaluation order can save: the six tanh and two sin of every frame, on the same
// driven samples, alone.
void BM_SaturationOnly(benchmark::State& state)
{
  const Workload& w = Work();
  const double g = std::pow(10.0, 12.0 / 20.0);  // Gain at 0.7: +12 dB
  std::vector<double> outL(kBlock), outR(kBlock);
  int block = 0;
  for (auto _ : state)
  {
    const int at = (block % 8) * kBlock;
    for (int i = 0; i < kBlock; ++i)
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
    ++block;
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK(BM_SaturationOnly)->Name("Chain/saturation-only")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, true)->Name("Chain/fast")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Chain, false)->Name("Chain/reference")->Unit(benchmark::kMicrosecond);

// Collects the medians for the closing line.
class Reporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        mNsPerFrame[r.run_name.function_name] = r.GetAdjustedRealTime() * 1e3 / kBlock;  // us -> ns
  }
  void Summary() const
  {
    const auto fast = mNsPerFrame.find("Chain/fast"), ref = mNsPerFrame.find("Chain/reference");
    if (fast == mNsPerFrame.end() || ref == mNsPerFrame.end()) return;
    std::printf("median ns per frame: fast %.2f, reference %.2f, fast/reference %.3f\n", fast->second,
                ref->second, fast->second / ref->second);
    const auto calls = mNsPerFrame.find("Chain/saturation-only");
    if (calls != mNsPerFrame.end())
      std::printf("median ns per frame of the saturation's library calls alone: %.2f (%.3f of the reference)\n",
                  calls->second, calls->second / ref->second);
  }

private:
  std::map<std::string, double> mNsPerFrame;
};

}  // namespace

int main(int argc, char** argv)
{
  // Repetitions of the two variants alternate, so drifts of the machine hit both alike. Flags
  // given on the command line come later and win.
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
