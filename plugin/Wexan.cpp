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

bool Wexan::BeginBlock(double** inputs, double** outputs, int nFrames, double& fs, bool fast)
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

  // All six smoothers share one coefficient pair, a function of the rate alone: the plain chain
  // evaluates it for every block, the fast one once for each rate it meets.
  double fb, in;
  if (fast)
  {
    if (!mRate.For(fs)) mRate.Make(kSmoothingFrequency, fs);
    fb = mRate.fb;
    in = mRate.in;
  }
  else
  {
    mGainSmoother.SetFrequency(kSmoothingFrequency, fs);
    fb = mGainSmoother.mFbCoef;
    in = mGainSmoother.mInCoef;
  }
  mLowBoostSmoother.mFbCoef = mLowCutSmoother.mFbCoef = mHighBoostSmoother.mFbCoef = mHighCutSmoother.mFbCoef =
      mGainSmoother.mFbCoef = mOutputSmoother.mFbCoef = fb;
  mLowBoostSmoother.mInCoef = mLowCutSmoother.mInCoef = mHighBoostSmoother.mInCoef = mHighCutSmoother.mInCoef =
      mGainSmoother.mInCoef = mOutputSmoother.mInCoef = in;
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
  if (!BeginBlock(inputs, outputs, nFrames, fs, false)) return;
  // The networks get coefficients the fast chain did not make.
  for (wexan::CalcInputs* from : {&mFrom100HzL, &mFrom100HzR, &mFrom10kL, &mFrom10kR}) from->Forget();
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
// chunk of frames goes through two passes:
//  A. the glides of the settings and the drive gain, the coefficients of the networks whose
//     settings glide (from evaluators made once per sample rate; both channels, or two frames of
//     both, side by side) and the driven samples; no library call, so the smoothers' chains of
//     steps overlap with the coefficient arithmetic;
//  B. the saturation (the library calls), the networks (left and right side by side) and the
//     output stage; the networks' chains of steps overlap either with the library calls or,
//     where coefficients glide, with the next chunk's pass A (see RunChunk).
// What holds still is not evaluated again: a glide whose next step would leave its value as it
// is stays so for the chunk, since targets and coefficients do not change within a block; a
// network whose settings hold keeps its coefficients while they came from the same rate, boost
// and cut, and gets them computed once otherwise. Each value is computed by the same
// operations, in the same order, as in the reference.

struct Wexan::Frames : wexan::ChunkScratch
{
  static constexpr int kMax = kChunk;
};

void Wexan::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames)
{
  double fs;
  if (!BeginBlock(inputs, outputs, nFrames, fs, true)) return;
  // The targets cannot change within a block, so the split gives the same settings in every frame.
  SplitLow();
  SplitHigh();
  if (nFrames == 1)
    ProcessFrame(inputs, outputs, fs);
  else
    ProcessChunks(inputs, outputs, nFrames, fs);
}

void Wexan::ProcessChunks(double** inputs, double** outputs, int nFrames, double fs)
{
  Frames f;
  // offset never passes nFrames, so no count up to INT_MAX overflows it.
  for (int offset = 0, n = 0; offset < nFrames; offset += n)
  {
    n = nFrames - offset < Frames::kMax ? nFrames - offset : Frames::kMax;
    ProcessChunk(inputs, outputs, offset, n, fs, f);
  }
}

namespace {

inline double Left(__m128d v) { return _mm_cvtsd_f64(v); }
inline double Right(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// One kind of network's six coefficients, left in the low lane and right in the high lane.
struct LaneCoefficients
{
  __m128d a0, a1, a2, b0, b1, b2;

  static LaneCoefficients Of(const double (*c)[2 * kChunk], int j)
  {
    return {_mm_load_pd(&c[0][j]), _mm_load_pd(&c[1][j]), _mm_load_pd(&c[2][j]),
            _mm_load_pd(&c[3][j]), _mm_load_pd(&c[4][j]), _mm_load_pd(&c[5][j])};
  }
  template <class Network>
  static LaneCoefficients Of(const Network& l, const Network& r)
  {
    return {_mm_set_pd(r.a0, l.a0), _mm_set_pd(r.a1, l.a1), _mm_set_pd(r.a2, l.a2),
            _mm_set_pd(r.b0, l.b0), _mm_set_pd(r.b1, l.b1), _mm_set_pd(r.b2, l.b2)};
  }
};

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
  __m128d Step(__m128d input, const LaneCoefficients& c)
  {
    const __m128d in = _mm_mul_pd(_mm_set1_pd(10.0), input);
    const __m128d num = _mm_add_pd(_mm_add_pd(_mm_mul_pd(c.b0, in), _mm_mul_pd(c.b1, x1)), _mm_mul_pd(c.b2, x2));
    const __m128d den = _mm_sub_pd(_mm_sub_pd(num, _mm_mul_pd(c.a1, y1)), _mm_mul_pd(c.a2, y2));
    const __m128d y = _mm_div_pd(den, c.a0);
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

  // Back into the members, as the last frame left them: the histories, and the coefficients of
  // that frame when they were not held in the networks already. A rebuilt network holds zeros
  // only, so its coefficients no longer come from any settings.
  template <class Network>
  void Store(Network& l, Network& r, const double (*c)[2 * kChunk], int j, wexan::CalcInputs& fromL,
             wexan::CalcInputs& fromR) const
  {
    Store(l, Left(x1), Left(x2), Left(y1), Left(y2), c, j, rebuiltLeft, fromL);
    Store(r, Right(x1), Right(x2), Right(y1), Right(y2), c, j + 1, rebuiltRight, fromR);
  }

  template <class Network>
  static void Store(Network& n, double x1, double x2, double y1, double y2, const double (*c)[2 * kChunk],
                    int j, bool rebuilt, wexan::CalcInputs& from)
  {
    if (rebuilt)
    {
      n = Network();
      from.Forget();
      return;
    }
    n.in = x1;
    n.x1 = x1;
    n.x2 = x2;
    n.out = y1;
    n.y1 = y1;
    n.y2 = y2;
    if (c)
    {
      n.a0 = c[0][j];
      n.a1 = c[1][j];
      n.a2 = c[2][j];
      n.b0 = c[3][j];
      n.b1 = c[4][j];
      n.b2 = c[5][j];
    }
  }
};

// Both networks of one kind while their settings hold: the same rate, boost and cut for either
// channel in every frame of the chunk. A network whose coefficients came from other inputs gets
// them from one evaluation, the bits Calc gives.
template <class Network, class Prepared>
void HoldPair(const Prepared& prepared, double fs, double boost, double cut, Network& l, wexan::CalcInputs& fromL,
              Network& r, wexan::CalcInputs& fromR)
{
  const bool left = fromL.Are(fs, boost, cut), right = fromR.Are(fs, boost, cut);
  if (left && right) return;
  Network fresh;
  prepared.Calc(fresh, boost, cut);
  for (auto* to : {left ? nullptr : &l, right ? nullptr : &r})
    if (to)
    {
      to->a0 = fresh.a0;
      to->a1 = fresh.a1;
      to->a2 = fresh.a2;
      to->b0 = fresh.b0;
      to->b1 = fresh.b1;
      to->b2 = fresh.b2;
    }
  if (!left) fromL.Set(fs, boost, cut);
  if (!right) fromR.Set(fs, boost, cut);
}

}  // namespace

Wexan::Held Wexan::HoldStill(double fs)
{
  const bool low = mLowBoostStill.Of(mLowBoostSmoother, mLowBoost) && mLowCutStill.Of(mLowCutSmoother, mLowCut);
  const bool high =
      mHighBoostStill.Of(mHighBoostSmoother, mHighBoost) && mHighCutStill.Of(mHighCutSmoother, mHighCut);
  const Held held = {low, high};
  HoldCoefficients(held, fs);
  return held;
}

void Wexan::HoldCoefficients(const Held& held, double fs)
{
  if (held.low)
  {
    HoldPair(mRate.p100, fs, mLowBoostSmoother.mSmoothed, mLowCutSmoother.mSmoothed, mPM100HzL, mFrom100HzL,
             mPM100HzR, mFrom100HzR);
  }
  else
  {
    mFrom100HzL.Forget();
    mFrom100HzR.Forget();
  }
  if (held.high)
  {
    HoldPair(mRate.p10k, fs, mHighBoostSmoother.mSmoothed, mHighCutSmoother.mSmoothed, mPM10kL, mFrom10kL,
             mPM10kR, mFrom10kR);
  }
  else
  {
    mFrom10kL.Forget();
    mFrom10kR.Forget();
  }
}

// A block of one frame (hosts cut blocks at automation points) goes straight on the members as
// in the reference, with the evaluators made for the rate: for one frame the chunk passes' set-up
// would cost more than their lanes save. The drive and output gains are stepped: their steps are
// cheaper than asking whether they stand still, and never subnormal.
void Wexan::ProcessFrame(double** inputs, double** outputs, double fs)
{
  const Held held = HoldStill(fs);
  // The coefficients come between the library calls, whose waits they fill.
  const double inL = inputs[0][0];
  const double inR = inputs[1][0];
  {
    const double g1 = mGainSmoother.Process(mGain);
    const double s = Saturate((inL + kOffset) * g1);
    mDriveOutL = s / mGainSmoother.Process(mGain);
  }
  if (!held.low)
  {
    const double bL = mLowBoostSmoother.Process(mLowBoost);
    const double cL = mLowCutSmoother.Process(mLowCut);
    const double bR = mLowBoostSmoother.Process(mLowBoost);
    const double cR = mLowCutSmoother.Process(mLowCut);
    mRate.p100.Calc2(mPM100HzL, mPM100HzR, bL, cL, bR, cR);
  }
  {
    const double g3 = mGainSmoother.Process(mGain);
    const double s = Saturate((inR + kOffset) * g3);
    mDriveOutR = s / mGainSmoother.Process(mGain);
  }
  if (!held.high)
  {
    const double bL = mHighBoostSmoother.Process(mHighBoost);
    const double cL = mHighCutSmoother.Process(mHighCut);
    const double bR = mHighBoostSmoother.Process(mHighBoost);
    const double cR = mHighCutSmoother.Process(mHighCut);
    mRate.p10k.Calc2(mPM10kL, mPM10kR, bL, cL, bR, cR);
  }

  mLowOutL = Mended(mPM100HzL, mPM100HzL.Process(mDriveOutL));
  mLowOutR = Mended(mPM100HzR, mPM100HzR.Process(mDriveOutR));
  mHighOutL = Mended(mPM10kL, mPM10kL.Process(mLowOutL));
  mHighOutR = Mended(mPM10kR, mPM10kR.Process(mLowOutR));
  // A rebuilt network holds zeros only: its coefficients no longer come from any settings.
  if (!std::isfinite(mLowOutL)) mFrom100HzL.Forget();
  if (!std::isfinite(mLowOutR)) mFrom100HzR.Forget();
  if (!std::isfinite(mHighOutL)) mFrom10kL.Forget();
  if (!std::isfinite(mHighOutR)) mFrom10kR.Forget();

  outputs[0][0] = Bypassed() ? inL : (mOutputSmoother.Process(mOutput) * (mHighOutL - kOffset)) * kMakeUp;
  outputs[1][0] = Bypassed() ? inR : (mOutputSmoother.Process(mOutput) * (mHighOutR - kOffset)) * kMakeUp;
}

void Wexan::ProcessChunk(double** inputs, double** outputs, int offset, int n, double fs, Frames& f)
{
  const Held held = HoldStill(fs);
  const bool lowHeld = held.low, highHeld = held.high, driveHeld = mGainStill.Of(mGainSmoother, mGain);

  // A. What glides (AVX where the CPU has it). Pass B reads each input sample before it writes
  // the output sample of its frame: in place is safe.
  if (!(lowHeld && highHeld && driveHeld))
  {
    auto glide = [](const Smooth& s, double target) {
      return wexan::Glide{s.mSmoothed, s.mFbCoef, s.mInCoef, target};
    };
    wexan::CoefficientPass pass{glide(mLowBoostSmoother, mLowBoost),
                                glide(mLowCutSmoother, mLowCut),
                                glide(mHighBoostSmoother, mHighBoost),
                                glide(mHighCutSmoother, mHighCut),
                                glide(mGainSmoother, mGain),
                                !lowHeld,
                                !highHeld,
                                !driveHeld,
                                &mRate.p100,
                                &mRate.p10k,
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

  // B. One loop for each mix of held and gliding parts.
  switch ((lowHeld ? 4 : 0) + (highHeld ? 2 : 0) + (driveHeld ? 1 : 0))
  {
    case 0: RunChunk<false, false, false>(inputs, outputs, offset, n, f); break;
    case 1: RunChunk<false, false, true>(inputs, outputs, offset, n, f); break;
    case 2: RunChunk<false, true, false>(inputs, outputs, offset, n, f); break;
    case 3: RunChunk<false, true, true>(inputs, outputs, offset, n, f); break;
    case 4: RunChunk<true, false, false>(inputs, outputs, offset, n, f); break;
    case 5: RunChunk<true, false, true>(inputs, outputs, offset, n, f); break;
    case 6: RunChunk<true, true, false>(inputs, outputs, offset, n, f); break;
    default: RunChunk<true, true, true>(inputs, outputs, offset, n, f); break;
  }
}

template <bool kLowHeld, bool kHighHeld, bool kDriveHeld>
void Wexan::RunChunk(double** inputs, double** outputs, int offset, int n, Frames& f)
{
  NetworkLanes low(mPM100HzL, mPM100HzR), high(mPM10kL, mPM10kR);
  // Used only where held.
  const LaneCoefficients lowHeld = LaneCoefficients::Of(mPM100HzL, mPM100HzR);
  const LaneCoefficients highHeld = LaneCoefficients::Of(mPM10kL, mPM10kR);
  const double g = mGainSmoother.mSmoothed;
  Smooth z = mOutputSmoother;
  const double target = mOutput;
  const bool outputHeld = mOutputStill.Of(z, target);
  const IParam* bypass = GetParam(kBypass);
  const double* inL = inputs[0] + offset;
  const double* inR = inputs[1] + offset;
  double* outL = outputs[0] + offset;
  double* outR = outputs[1] + offset;
  __m128d drive = _mm_setzero_pd(), lowOut = _mm_setzero_pd(), highOut = _mm_setzero_pd();
  // The saturation first, for the whole chunk, where a network's coefficients glide: the
  // networks' chains of steps then overlap with the next chunk's coefficient arithmetic. Where
  // they are held, one loop: the chains overlap with the library calls instead.
  constexpr bool kOneLoop = kLowHeld && kHighHeld;
  if (!kOneLoop)
  {
    for (int i = 0; i < n; ++i)
    {
      const int j = 2 * i;
      f.drive[j] = Saturate(kDriveHeld ? (inL[i] + kOffset) * g : f.x[j]);
      f.drive[j + 1] = Saturate(kDriveHeld ? (inR[i] + kOffset) * g : f.x[j + 1]);
    }
  }
  for (int i = 0; i < n; ++i)
  {
    const int j = 2 * i;
    const double l = inL[i], r = inR[i];
    const __m128d divisor = kDriveHeld ? _mm_set1_pd(g) : _mm_load_pd(&f.divisor[j]);
    if (kOneLoop)
    {
      const double xL = kDriveHeld ? (l + kOffset) * g : f.x[j];
      const double xR = kDriveHeld ? (r + kOffset) * g : f.x[j + 1];
      const double sL = Saturate(xL), sR = Saturate(xR);
      drive = _mm_div_pd(_mm_set_pd(sR, sL), divisor);
    }
    else
    {
      drive = _mm_div_pd(_mm_load_pd(&f.drive[j]), divisor);
    }
    lowOut = low.Step(drive, kLowHeld ? lowHeld : LaneCoefficients::Of(f.c100, j));
    highOut = high.Step(lowOut, kHighHeld ? highHeld : LaneCoefficients::Of(f.c10k, j));
    const __m128d h = _mm_sub_pd(highOut, _mm_set1_pd(kOffset));
    // The Bypass value is read for each channel of each frame: the host may change it any time.
    outL[i] = BypassOn(bypass) ? l : ((outputHeld ? z.mSmoothed : z.Process(target)) * Left(h)) * kMakeUp;
    outR[i] = BypassOn(bypass) ? r : ((outputHeld ? z.mSmoothed : z.Process(target)) * Right(h)) * kMakeUp;
  }
  mOutputSmoother = z;
  const int last = 2 * (n - 1);
  low.Store(mPM100HzL, mPM100HzR, kLowHeld ? nullptr : f.c100, last, mFrom100HzL, mFrom100HzR);
  high.Store(mPM10kL, mPM10kR, kHighHeld ? nullptr : f.c10k, last, mFrom10kL, mFrom10kR);
  mDriveOutL = Left(drive);
  mDriveOutR = Right(drive);
  mLowOutL = Left(lowOut);
  mLowOutR = Right(lowOut);
  mHighOutL = Left(highOut);
  mHighOutR = Right(highOut);
}
