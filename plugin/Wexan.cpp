#include "plugin/Wexan.h"

#include "plugin/ChainPass.h"
#include "plugin/WexanConfig.h"
#include "plugin/WexanEditor.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace {

constexpr int FourCC(const char (&code)[5])
{
  return static_cast<int>((static_cast<unsigned>(code[0]) << 24) | (static_cast<unsigned>(code[1]) << 16) |
                          (static_cast<unsigned>(code[2]) << 8) | static_cast<unsigned>(code[3]));
}

constexpr double kSmoothingFrequency = 10.0;  // Hz; the chain steps each smoother twice or more per frame
constexpr double kNeutralLow = 1e-05;         // the 100 Hz network's flat setting (0 would put poles on the unit circle)
constexpr double kNeutralHighBoost = 1.0;
constexpr double kNeutralHighCut = 0.0;
constexpr double kSaturationWeight = 0.1;
constexpr double kMakeUp = 1.5488166189124815;  // +3.8 dB
using wexan::kChunk;
using wexan::kOffset;  // 1e-10, in before the drive and out before the output gain

// 1 bypasses, 0 processes. Other values cannot come from the parameter's own mapping; a NaN or a
// negative value processes, anything from 1 up bypasses. No conversion to int: NaN has none.
inline bool BypassOn(const IParam* bypass)
{
  return bypass->Value() >= 1.0;
}

// tanh(x) with an even-order part from the x^4 term; slope 1 at 0.
inline double Saturate(double x)
{
  const double x3 = (x * x) * x;
  const double x4 = x3 * x;
  return std::sin(kSaturationWeight * std::tanh(x4) + kSaturationWeight * std::tanh(x3)) + std::tanh(x);
}

// A signed setting into its network's boost and cut: above 0 the boost follows it, below 0 the
// cut does. A setting that is no finite number keeps both as they were, so the glides carry on
// towards the last real setting (an infinity would leave a smoother there for good).
inline void Split(double setting, double boostAbove, double neutralBoost, double neutralCut, double& boost,
                  double& cut)
{
  if (!std::isfinite(setting)) return;
  if (setting > 0.0)
  {
    boost = boostAbove;
    cut = neutralCut;
  }
  else
  {
    boost = neutralBoost;
    cut = setting < 0.0 ? -setting : neutralCut;
  }
}

}  // namespace

Wexan::Wexan(IPlugInstanceInfo instanceInfo)
  : IPlugVST3(instanceInfo, kNumParams, "1-1 2-2", 1, "Wexan", "", "Corvellan", 0x10000, FourCC("Wexn"),
              FourCC("Corv"), 0, false, false, false, 0)
{
  // Smoothers and networks start from their constructors: (1, 0, 0) and all zeros.

  GetParam(kGain)->InitDouble("Gain", 0.0, -30.0, 30.0, 0.01, "%", "", 1.0);
  GetParam(kLow)->InitDouble("Low", 0.0, -0.3, 0.3, 0.01, "%", "", 1.0);
  GetParam(kHigh)->InitDouble("High", 0.0, -0.85, 0.85, 0.01, "%", "", 1.0);
  GetParam(kOutput)->InitDouble("Output", 0.0, -15.0, 15.0, 0.01, "%", "", 1.0);
  GetParam(kBypass)->InitInt("Bypass", 0, 0, 1, "", "");

  // ---- Editor (step 5): built here and handed over with AttachGraphics. ----
  AttachGraphics(MakeWexanEditor(this, WEXAN_BUNDLE_ID));
  // ---- end of the editor ----

  MakeDefaultPreset("-", 1);
}

Wexan::~Wexan() = default;

void Wexan::Reset()
{
  WDL_MutexLock lock(&mMutex);
}

void Wexan::OnParamChange(int paramIdx)
{
  WDL_MutexLock lock(&mMutex);
  // A level that gives no number (a NaN restored from a state) leaves its target where it was: a
  // NaN target would stay in its smoother for good.
  auto setFactor = [this](double& target, int idx) {
    const double factor = std::pow(10.0, GetParam(idx)->Value() / 20.0);
    if (std::isfinite(factor)) target = factor;
  };
  switch (paramIdx)
  {
    case kGain: setFactor(mGain, kGain); break;
    case kLow: mLow = GetParam(kLow)->Value(); break;
    case kHigh: mHigh = GetParam(kHigh)->Value(); break;
    case kOutput: setFactor(mOutput, kOutput); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Shared by both forms of the chain.

bool Wexan::BeginBlock(double** inputs, double** outputs, int nFrames, double& fs)
{
  const bool buffers = inputs && outputs && inputs[0] && inputs[1] && outputs[0] && outputs[1];
  // Read once: the smoothers and the networks of one block follow the same rate.
  fs = GetSampleRate();
  // A rate that is no positive number would drive the smoothers to NaN or to infinity, from
  // which they never return: such a block passes its input through and changes nothing.
  if (!(fs > 0.0 && fs < HUGE_VAL))
  {
    if (buffers && nFrames > 0)
      for (int c = 0; c < 2; ++c)
        if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
    return false;
  }

  // All six smoothers share one coefficient pair, so one exponential serves the block.
  mGainSmoother.SetFrequency(kSmoothingFrequency, fs);
  for (Smooth* s : {&mLowBoostSmoother, &mLowCutSmoother, &mHighBoostSmoother, &mHighCutSmoother, &mOutputSmoother})
  {
    s->mInCoef = mGainSmoother.mInCoef;
    s->mFbCoef = mGainSmoother.mFbCoef;
  }
  return nFrames > 0 && buffers;
}

void Wexan::SplitLow() { Split(mLow, mLow, kNeutralLow, kNeutralLow, mLowBoost, mLowCut); }

void Wexan::SplitHigh() { Split(mHigh, 1.0 - mHigh, kNeutralHighBoost, kNeutralHighCut, mHighBoost, mHighCut); }

bool Wexan::Bypassed() const
{
  return BypassOn(GetParam(kBypass));
}

// One non-finite sample from the host would stay in a network's feedback for good; the network
// starts afresh instead, so the next frame is clean again. Finite streams never get here.
template <class Network>
double Wexan::Mended(Network& network, double y)
{
  if (!std::isfinite(y)) network = Network();
  return y;
}

// ---------------------------------------------------------------------------------------------
// The chain as written: every step of every frame on the members, coefficients from Calc.

void Wexan::ProcessDoubleReplacingReference(double** inputs, double** outputs, int nFrames)
{
  double fs;
  if (!BeginBlock(inputs, outputs, nFrames, fs)) return;
  for (int i = 0; i < nFrames; ++i)
  {
    SplitLow();
    {
      const double b = mLowBoostSmoother.Process(mLowBoost);
      const double c = mLowCutSmoother.Process(mLowCut);
      mPM100HzL.Calc(fs, b, c);
    }
    {
      const double b = mLowBoostSmoother.Process(mLowBoost);
      const double c = mLowCutSmoother.Process(mLowCut);
      mPM100HzR.Calc(fs, b, c);
    }
    SplitHigh();
    {
      const double b = mHighBoostSmoother.Process(mHighBoost);
      const double c = mHighCutSmoother.Process(mHighCut);
      mPM10kL.Calc(fs, b, c);
    }
    {
      const double b = mHighBoostSmoother.Process(mHighBoost);
      const double c = mHighCutSmoother.Process(mHighCut);
      mPM10kR.Calc(fs, b, c);
    }

    // Both inputs are read before any output is written: the host may process in place.
    const double inL = inputs[0][i];
    const double inR = inputs[1][i];
    {
      const double g1 = mGainSmoother.Process(mGain);
      const double s = Saturate((inL + kOffset) * g1);
      const double g2 = mGainSmoother.Process(mGain);
      mDriveOutL = s / g2;
    }
    {
      const double g3 = mGainSmoother.Process(mGain);
      const double s = Saturate((inR + kOffset) * g3);
      const double g4 = mGainSmoother.Process(mGain);
      mDriveOutR = s / g4;
    }

    mLowOutL = Mended(mPM100HzL, mPM100HzL.Process(mDriveOutL));
    mLowOutR = Mended(mPM100HzR, mPM100HzR.Process(mDriveOutR));
    mHighOutL = Mended(mPM10kL, mPM10kL.Process(mLowOutL));
    mHighOutR = Mended(mPM10kR, mPM10kR.Process(mLowOutR));

    outputs[0][i] = Bypassed() ? inL : (mOutputSmoother.Process(mOutput) * (mHighOutL - kOffset)) * kMakeUp;
    outputs[1][i] = Bypassed() ? inR : (mOutputSmoother.Process(mOutput) * (mHighOutR - kOffset)) * kMakeUp;
  }
}

// ---------------------------------------------------------------------------------------------
// The fast chain. Nothing in a frame but the samples themselves depends on the samples, so a
// chunk of frames goes through three passes, each with one kind of work:
//  A. the glides of the settings and the drive gain, all four networks' coefficients (from
//     evaluators prepared once per block for the sample rate; both channels, or two frames of
//     both, side by side) and the driven samples; no library call, so the smoothers' chains of
//     steps overlap with the coefficient arithmetic;
//  B. the saturation: the library calls, one frame independent of the next;
//  C. the networks (left and right side by side) and the output stage.
// Each value is computed by the same operations, in the same order, as in the reference.

struct Wexan::Frames : wexan::ChunkScratch
{
  static constexpr int kMax = kChunk;
  PM100Hz::Prepared prepared100;
  PM10k::Prepared prepared10k;
};

void Wexan::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  double fs;
  if (!BeginBlock(inputs, outputs, nFrames, fs)) return;
  // The targets cannot change within a block, so the split gives the same settings in every frame.
  SplitLow();
  SplitHigh();
  Frames f;
  f.prepared100.Prepare(fs);
  f.prepared10k.Prepare(fs);
  // offset never passes nFrames, so no count up to INT_MAX overflows it.
  for (int offset = 0, n = 0; offset < nFrames; offset += n)
  {
    n = nFrames - offset < Frames::kMax ? nFrames - offset : Frames::kMax;
    ProcessChunk(inputs, outputs, offset, n, f);
  }
}

namespace {

inline double Left(__m128d v) { return _mm_cvtsd_f64(v); }
inline double Right(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// The histories of one kind of network, left in the low lane and right in the high lane.
struct NetworkLanes
{
  __m128d x1, x2, y1, y2;
  bool rebuiltLeft = false, rebuiltRight = false;  // in the latest frame

  template <class Network>
  NetworkLanes(const Network& l, const Network& r)
    : x1(_mm_set_pd(r.x1, l.x1)), x2(_mm_set_pd(r.x2, l.x2)), y1(_mm_set_pd(r.y1, l.y1)), y2(_mm_set_pd(r.y2, l.y2))
  {
  }

  // The networks' step, both lanes at once; then the mend of a lane that is not finite.
  __m128d Step(__m128d input, const double (*c)[2 * kChunk], int j)
  {
    const __m128d in = _mm_mul_pd(_mm_set1_pd(10.0), input);
    const __m128d num = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(&c[3][j]), in), _mm_mul_pd(_mm_load_pd(&c[4][j]), x1)),
                                   _mm_mul_pd(_mm_load_pd(&c[5][j]), x2));
    const __m128d den = _mm_sub_pd(_mm_sub_pd(num, _mm_mul_pd(_mm_load_pd(&c[1][j]), y1)), _mm_mul_pd(_mm_load_pd(&c[2][j]), y2));
    const __m128d y = _mm_div_pd(den, _mm_load_pd(&c[0][j]));
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = y;
    // y - y is 0 for a finite y and NaN otherwise.
    const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(y, y), _mm_setzero_pd());
    const int mask = _mm_movemask_pd(finite);
    rebuiltLeft = rebuiltRight = false;
    if (mask != 3)
    {
      x1 = _mm_and_pd(x1, finite);
      x2 = _mm_and_pd(x2, finite);
      y1 = _mm_and_pd(y1, finite);
      y2 = _mm_and_pd(y2, finite);
      rebuiltLeft = !(mask & 1);
      rebuiltRight = !(mask & 2);
    }
    return y;
  }

  // Back into the members, as the last frame left them (a rebuilt network holds zeros only).
  template <class Network>
  void Store(Network& l, Network& r, const double (*c)[2 * kChunk], int j) const
  {
    Store(l, Left(x1), Left(x2), Left(y1), Left(y2), c, j, rebuiltLeft);
    Store(r, Right(x1), Right(x2), Right(y1), Right(y2), c, j + 1, rebuiltRight);
  }

  template <class Network>
  static void Store(Network& n, double x1, double x2, double y1, double y2, const double (*c)[2 * kChunk],
                    int j, bool rebuilt)
  {
    if (rebuilt)
    {
      n = Network();
      return;
    }
    n.in = x1;
    n.x1 = x1;
    n.x2 = x2;
    n.out = y1;
    n.y1 = y1;
    n.y2 = y2;
    n.a0 = c[0][j];
    n.a1 = c[1][j];
    n.a2 = c[2][j];
    n.b0 = c[3][j];
    n.b1 = c[4][j];
    n.b2 = c[5][j];
  }
};

}  // namespace

void Wexan::ProcessChunk(double** inputs, double** outputs, int offset, int n, Frames& f)
{
  const int n2 = 2 * n;

  // A. Glides, coefficients and the driven samples (AVX where the CPU has it). Every input
  // sample of the chunk is read here, before pass C writes any output: in place is safe.
  {
    auto glide = [](const Smooth& s, double target) {
      return wexan::Glide{s.mSmoothed, s.mFbCoef, s.mInCoef, target};
    };
    wexan::CoefficientPass pass{glide(mLowBoostSmoother, mLowBoost),
                                glide(mLowCutSmoother, mLowCut),
                                glide(mHighBoostSmoother, mHighBoost),
                                glide(mHighCutSmoother, mHighCut),
                                glide(mGainSmoother, mGain),
                                f.prepared100,
                                f.prepared10k,
                                inputs[0] + offset,
                                inputs[1] + offset,
                                n,
                                &f};
    wexan::RunCoefficientPass(pass);
    mLowBoostSmoother.mSmoothed = pass.lowBoost.smoothed;
    mLowCutSmoother.mSmoothed = pass.lowCut.smoothed;
    mHighBoostSmoother.mSmoothed = pass.highBoost.smoothed;
    mHighCutSmoother.mSmoothed = pass.highCut.smoothed;
    mGainSmoother.mSmoothed = pass.gain.smoothed;
  }

  // B. Saturation: the library calls, with no dependency from one frame to the next.
  for (int j = 0; j < n2; ++j) f.drive[j] = Saturate(f.x[j]);
  for (int j = 0; j < n2; j += 2)
    _mm_store_pd(&f.drive[j], _mm_div_pd(_mm_load_pd(&f.drive[j]), _mm_load_pd(&f.divisor[j])));

  // C. Networks and output.
  {
    NetworkLanes low(mPM100HzL, mPM100HzR), high(mPM10kL, mPM10kR);
    Smooth z = mOutputSmoother;
    const double target = mOutput;
    const IParam* bypass = GetParam(kBypass);
    double* outL = outputs[0] + offset;
    double* outR = outputs[1] + offset;
    __m128d lowOut = _mm_setzero_pd(), highOut = _mm_setzero_pd();
    for (int i = 0; i < n; ++i)
    {
      const int j = 2 * i;
      lowOut = low.Step(_mm_load_pd(&f.drive[j]), f.c100, j);
      highOut = high.Step(lowOut, f.c10k, j);
      const __m128d h = _mm_sub_pd(highOut, _mm_set1_pd(kOffset));
      // The Bypass value is read for each channel of each frame: the host may change it any time.
      outL[i] = BypassOn(bypass) ? f.in[j] : (z.Process(target) * Left(h)) * kMakeUp;
      outR[i] = BypassOn(bypass) ? f.in[j + 1] : (z.Process(target) * Right(h)) * kMakeUp;
    }
    mOutputSmoother = z;
    const int last = 2 * (n - 1);
    low.Store(mPM100HzL, mPM100HzR, f.c100, last);
    high.Store(mPM10kL, mPM10kR, f.c10k, last);
    mDriveOutL = f.drive[last];
    mDriveOutR = f.drive[last + 1];
    mLowOutL = Left(lowOut);
    mLowOutR = Right(lowOut);
    mHighOutL = Left(highOut);
    mHighOutR = Right(highOut);
  }
}
