#pragma once

#include <cmath>

// One-pole low-pass that glides a control value towards its target, one step per use.
class Smooth
{
public:
  Smooth() : mInCoef(1.0), mFbCoef(0.0), mSmoothed(0.0) {}

  // Leaves mSmoothed alone so a glide in progress carries on at the new speed.
  void SetFrequency(double frequency, double sampleRate)
  {
    const double q = frequency / sampleRate;
    const double p = q * -6.283185307179586;
    mFbCoef = std::exp(p);
    mInCoef = 1.0 - mFbCoef;
  }

  double Process(double target)
  {
    const double held = mSmoothed * mFbCoef;
    const double fresh = target * mInCoef;
    mSmoothed = held + fresh;
    return mSmoothed;
  }

  double mInCoef;
  double mFbCoef;
  double mSmoothed;
};
