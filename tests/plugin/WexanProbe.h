#pragma once
// The one way tests and benchmarks make and destroy a Wexan, and look into its chain.
#include "plugin/Wexan.h"

#include <cstring>
#include <memory>
#include <vector>

struct WexanProbe
{
  // The object is reference counted by its VST3 part; dropping the last reference destroys it.
  struct Release
  {
    void operator()(Wexan* w) const
    {
      if (w) w->release();
    }
  };
  using Ptr = std::unique_ptr<Wexan, Release>;

  // As constructed: not yet initialised by a host, so OnParamChange has not run.
  static Ptr Construct() { return Ptr(new Wexan(IPlugInstanceInfo())); }

  // As after the host's initialisation: preset 0 restored, the targets set from it.
  static Ptr Make(double sampleRate = 44100.0)
  {
    Ptr w = Construct();
    w->RestorePreset(0);
    SetSampleRate(*w, sampleRate);
    return w;
  }

  static void SetSampleRate(Wexan& w, double fs) { w.SetSampleRate(fs); }
  static WDL_Mutex* Mutex(Wexan& w) { return &w.mMutex; }

  // As the host's automation does it: the value, then the hook.
  static void SetNormalized(Wexan& w, int idx, double normalized)
  {
    w.GetParam(idx)->SetNormalized(normalized);
    w.OnParamChange(idx);
  }
  static void SetValue(Wexan& w, int idx, double value)
  {
    w.GetParam(idx)->Set(value);
    w.OnParamChange(idx);
  }

  struct Targets
  {
    double gain, low, high, output;
  };
  static Targets GetTargets(const Wexan& w) { return {w.mGain, w.mLow, w.mHigh, w.mOutput}; }

  static const Smooth& GainSmoother(const Wexan& w) { return w.mGainSmoother; }
  static const Smooth& OutputSmoother(const Wexan& w) { return w.mOutputSmoother; }
  static std::vector<const Smooth*> Smoothers(const Wexan& w)
  {
    return {&w.mLowBoostSmoother, &w.mLowCutSmoother, &w.mHighBoostSmoother,
            &w.mHighCutSmoother,  &w.mGainSmoother,   &w.mOutputSmoother};
  }
  static const PM100Hz& Low(const Wexan& w, int ch) { return ch ? w.mPM100HzR : w.mPM100HzL; }
  static const PM10k& High(const Wexan& w, int ch) { return ch ? w.mPM10kR : w.mPM10kL; }
  static double DriveOut(const Wexan& w, int ch) { return ch ? w.mDriveOutR : w.mDriveOutL; }
  static double HighOut(const Wexan& w, int ch) { return ch ? w.mHighOutR : w.mHighOutL; }

  // Every member of the chain as raw bytes, NaNs included, for comparing two instances.
  static std::vector<unsigned char> ChainState(const Wexan& w)
  {
    std::vector<unsigned char> bytes;
    auto add = [&bytes](const void* p, size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      bytes.insert(bytes.end(), b, b + n);
    };
    for (const Smooth* s : Smoothers(w)) add(s, sizeof *s);
    const double scalars[] = {w.mGain,     w.mLow,      w.mHigh,    w.mOutput,   w.mLowBoost,  w.mLowCut,
                              w.mHighBoost, w.mHighCut, w.mLowOutL, w.mLowOutR,  w.mHighOutL, w.mHighOutR,
                              w.mDriveOutL, w.mDriveOutR};
    add(scalars, sizeof scalars);
    add(&w.mPM100HzL, sizeof w.mPM100HzL);
    add(&w.mPM100HzR, sizeof w.mPM100HzR);
    add(&w.mPM10kL, sizeof w.mPM10kL);
    add(&w.mPM10kR, sizeof w.mPM10kR);
    return bytes;
  }
};
