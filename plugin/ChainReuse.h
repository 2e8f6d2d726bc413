#pragma once
// What the fast chain keeps so that it does not repeat an evaluation whose inputs have not changed:
// the pure functions of the sample rate, and for each network the numbers its coefficients were
// last computed from. Inputs are compared as bits, so -0 and +0, or two NaN payloads, never pass
// for one another.
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"
#include "Coeffs/Smooth.h"

#include <cstdint>
#include <cstring>

namespace wexan {

inline uint64_t Bits(double x)
{
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A step is a function of the value, the target and the coefficients alone: once it leaves the
// value as it is, so does every further step with the same three.
inline bool StepKeeps(const Smooth& s, double target)
{
  Smooth next = s;
  return Bits(next.Process(target)) == Bits(s.mSmoothed);
}

// A smoother's value, target and coefficients when its step last left the value as it was: while
// all four are the same, the smoother is known to stand still without a step (and a subnormal
// value costs no slow multiplication).
class Standstill
{
public:
  bool Of(const Smooth& s, double target)
  {
    if (mValid && std::memcmp(&s, &mAt, sizeof s) == 0 && Bits(target) == mTarget) return true;
    mValid = StepKeeps(s, target);
    mAt = s;
    mTarget = Bits(target);
    return mValid;
  }

private:
  bool mValid = false;
  Smooth mAt;
  uint64_t mTarget = 0;
};

// The smoothers' coefficients and the networks' evaluators for the one rate they were made for.
struct RateConstants
{
  bool For(double sampleRate) const { return mValid && Bits(sampleRate) == mRate; }

  void Make(double frequency, double sampleRate)
  {
    Smooth s;
    s.SetFrequency(frequency, sampleRate);
    fb = s.mFbCoef;
    in = s.mInCoef;
    p100.Prepare(sampleRate);
    p10k.Prepare(sampleRate);
    mRate = Bits(sampleRate);
    mValid = true;
  }

  double fb = 0.0, in = 1.0;
  PM100Hz::Prepared p100;
  PM10k::Prepared p10k;

private:
  bool mValid = false;
  uint64_t mRate = 0;
};

// The sample rate, boost and cut of a network's last coefficient computation, while its
// coefficients are still the ones computed from them.
class CalcInputs
{
public:
  bool Are(double sampleRate, double boost, double cut) const
  {
    return mValid && Bits(sampleRate) == mRate && Bits(boost) == mBoost && Bits(cut) == mCut;
  }
  void Set(double sampleRate, double boost, double cut)
  {
    mRate = Bits(sampleRate);
    mBoost = Bits(boost);
    mCut = Bits(cut);
    mValid = true;
  }
  void Forget() { mValid = false; }

private:
  bool mValid = false;
  uint64_t mRate = 0, mBoost = 0, mCut = 0;
};

}  // namespace wexan
