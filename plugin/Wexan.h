#pragma once
// Wexan: a two-channel preamp. Per channel: drive into a soft saturation, the 100 Hz low shelf,
// the 10 kHz high shelf, then the output level with a fixed +3.8 dB make-up; its own Bypass
// switch passes the input through.
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"
#include "Coeffs/Smooth.h"
#include "kit/vst3/IPlugVST3.h"
#include "plugin/ChainReuse.h"

enum EParams
{
  kGain = 0,
  kLow,
  kHigh,
  kOutput,
  kBypass,
  kNumParams
};

class Wexan : public IPlugVST3
{
public:
  explicit Wexan(IPlugInstanceInfo instanceInfo);
  ~Wexan() override;

  void Reset() override;
  void OnParamChange(int paramIdx) override;
  // The fast chain: what depends on the sample rate alone made once per rate, coefficients
  // computed only while their settings move, passes over chunks of frames, both channels side by
  // side (and AVX where the CPU has it).
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;

  // The same chain done the plain way, each network's coefficients computed from scratch every
  // frame. Output and state are identical to ProcessDoubleReplacing, bit for bit; tests and the
  // benchmark measure the fast path against it.
  void ProcessDoubleReplacingReference(double** inputs, double** outputs, int nFrames);

private:
  friend struct WexanProbe;  // tests look at the chain's state
  struct Frames;             // the fast path's per-chunk scratch

  // Shared by both paths: the block's set-up, the split and the Bypass rule.
  bool BeginBlock(double** inputs, double** outputs, int nFrames, double& fs, bool fast);
  void SplitLow();
  void SplitHigh();
  bool Bypassed() const;
  // The reference's mend of a network whose output is not finite (the fast path does the same
  // in both lanes at once).
  template <class Network>
  static double Mended(Network& network, double y);

  // Whether the glides of each network's settings stand still for the frames to come; the
  // coefficients of the networks whose settings do are made ready.
  struct Held
  {
    bool low, high;
  };
  Held HoldStill(double fs);
  void HoldCoefficients(const Held& held, double fs);
  void ProcessFrame(double** inputs, double** outputs, double fs);
  void ProcessChunks(double** inputs, double** outputs, int nFrames, double fs);
  void ProcessChunk(double** inputs, double** outputs, int offset, int nFrames, double fs, Frames& f);
  template <bool kLowHeld, bool kHighHeld, bool kDriveHeld>
  void RunChunk(double** inputs, double** outputs, int offset, int nFrames, Frames& f);

  Smooth mLowBoostSmoother;
  Smooth mLowCutSmoother;
  Smooth mHighBoostSmoother;
  Smooth mHighCutSmoother;
  Smooth mGainSmoother;
  Smooth mOutputSmoother;

  // Targets, from OnParamChange. They start at what the default values give.
  double mGain = 1.0, mLow = 0.0, mHigh = 0.0, mOutput = 1.0;
  // Split settings. They start neutral, which a first Low or High that is not a number keeps.
  double mLowBoost = 1e-05, mLowCut = 1e-05, mHighBoost = 1.0, mHighCut = 0.0;
  double mLowOutL = 0.0, mLowOutR = 0.0, mHighOutL = 0.0, mHighOutR = 0.0;

  PM100Hz mPM100HzL;
  PM100Hz mPM100HzR;
  PM10k mPM10kL;
  PM10k mPM10kR;

  double mDriveOutL = 0.0, mDriveOutR = 0.0;

  // The fast chain's memory of its own evaluations; it changes no output bit.
  wexan::RateConstants mRate;
  wexan::CalcInputs mFrom100HzL, mFrom100HzR, mFrom10kL, mFrom10kR;
  wexan::Standstill mLowBoostStill, mLowCutStill, mHighBoostStill, mHighCutStill, mGainStill, mOutputStill;
};
