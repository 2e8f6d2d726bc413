#pragma once

#include "Coeffs/NetworkStep.h"
#include "Coeffs/Lanes.h"

// The 100 Hz network: a broad low shelf, one second-order section whose coefficients follow the
// sample rate and two settings (boost raises the lows, cut lowers them).
class PM100Hz
{
public:
  static constexpr double kD0 = 7.91296370591141E-05;
  static constexpr double kD0C = 6.17044077821449E-04;
  static constexpr double kD0B = 7.24459874734239E-05;
  static constexpr double kD0BC = 5.60949161655837E-04;
  static constexpr double kD1C = 2.52898320040929E-07;
  static constexpr double kD1B = 5.05796640081858E-07;
  static constexpr double kD1BC = 4.17568312139978E-06;
  static constexpr double kD2BC = 1.61652606170162E-09;
  static constexpr double kE0 = 1.58259274118228E-04;
  static constexpr double kE0C = 1.2340881556429E-03;
  static constexpr double kE0B = 1.44891974946848E-04;
  static constexpr double kE0BC = 1.12189832331167E-03;
  static constexpr double kE2BC = -3.23305212340325E-09;
  static constexpr double kN0 = 6.68364958568688E-06;
  static constexpr double kN0B = 7.24459874734276E-05;
  static constexpr double kN0BC = 5.60949161655868E-04;
  static constexpr double kN1C = 2.13609440758553E-08;
  static constexpr double kN1B = 4.27218881517106E-08;
  static constexpr double kN1BC = 2.31537375965075E-07;
  static constexpr double kN2BC = 1.36539154532867E-10;
  static constexpr double kM0 = 1.33672991713738E-05;
  static constexpr double kM0B = 1.44891974946855E-04;
  static constexpr double kM0BC = 1.12189832331174E-03;
  static constexpr double kM2BC = -2.73078309065735E-10;

  PM100Hz() : in(0), out(0), x1(0), x2(0), y1(0), y2(0), a0(0), a1(0), a2(0), b0(0), b1(0), b2(0) {}

  // The reference: this grouping defines the coefficients to the last bit.
  void Calc(double sampleRate, double boost, double cut)
  {
    const double fs = sampleRate, B = boost, C = cut;
    a0 = ((kD1C * fs + kD0C) * C + ((((kD2BC * fs + kD1BC) * fs + kD0BC) * C + kD1B * fs) + kD0B) * B) + kD0;
    a1 = (kE0C * C + (kE0B + ((fs * fs) * kE2BC + kE0BC) * C) * B) + kE0;
    a2 = (((((kD2BC * fs - kD1BC) * fs + kD0BC) * C - kD1B * fs) + kD0B) * B + (kD0C - kD1C * fs) * C) + kD0;
    b0 = (((((kN2BC * fs + kN1BC) * fs + kN0BC) * C + kN1B * fs) + kN0B) * B + (kN1C * C) * fs) + kN0;
    b1 = (((fs * fs) * kM2BC + kM0BC) * C + kM0B) * B + kM0;
    b2 = kN0 + (((((kN2BC * fs - kN1BC) * fs + kN0BC) * C - kN1B * fs) + kN0B) * B - (kN1C * C) * fs);
  }

  double Process(double input) { return NetworkStep(*this, input); }

  // Per-block evaluator: the chain recomputes the coefficients every sample at one sample rate,
  // so the sub-expressions of Calc that depend on the rate alone are formed once in Prepare.
  // Calc / Calc2 then give coefficients identical, bit for bit, to PM100Hz::Calc.
  struct Prepared
  {
    void Prepare(double sampleRate)
    {
      const double fs = sampleRate;
      mFs = fs;
      mA0C = kD1C * fs + kD0C;
      mA0BC = (kD2BC * fs + kD1BC) * fs + kD0BC;
      mD1Bfs = kD1B * fs;
      mA1BC = (fs * fs) * kE2BC + kE0BC;
      mA2BC = (kD2BC * fs - kD1BC) * fs + kD0BC;
      mA2C = kD0C - kD1C * fs;
      mB0BC = (kN2BC * fs + kN1BC) * fs + kN0BC;
      mN1Bfs = kN1B * fs;
      mB1BC = (fs * fs) * kM2BC + kM0BC;
      mB2BC = (kN2BC * fs - kN1BC) * fs + kN0BC;
    }

    void Calc(PM100Hz& n, double boost, double cut) const
    {
      CalcOneChannel(*this, n, boost, cut);
    }

    // Both channels in one pass (one SSE2 lane each where available).
    void Calc2(PM100Hz& left, PM100Hz& right, double boostL, double cutL, double boostR, double cutR) const
    {
      CalcBothChannels(*this, left, right, boostL, cutL, boostR, cutR);
    }

    template <class V>
    void Eval(V B, V C, V& a0, V& a1, V& a2, V& b0, V& b1, V& b2) const
    {
      a0 = (V(mA0C) * C + ((V(mA0BC) * C + V(mD1Bfs)) + V(kD0B)) * B) + V(kD0);
      a1 = (V(kE0C) * C + (V(kE0B) + V(mA1BC) * C) * B) + V(kE0);
      a2 = (((V(mA2BC) * C - V(mD1Bfs)) + V(kD0B)) * B + V(mA2C) * C) + V(kD0);
      b0 = (((V(mB0BC) * C + V(mN1Bfs)) + V(kN0B)) * B + (V(kN1C) * C) * V(mFs)) + V(kN0);
      b1 = ((V(mB1BC) * C + V(kM0B)) * B) + V(kM0);
      b2 = V(kN0) + (((V(mB2BC) * C - V(mN1Bfs)) + V(kN0B)) * B - (V(kN1C) * C) * V(mFs));
    }

    double mFs = 0, mA0C = 0, mA0BC = 0, mD1Bfs = 0, mA1BC = 0, mA2BC = 0, mA2C = 0;
    double mB0BC = 0, mN1Bfs = 0, mB1BC = 0, mB2BC = 0;
  };

  double in;
  double out;
  double x1;
  double x2;
  double y1;
  double y2;
  double a0;
  double a1;
  double a2;
  double b0;
  double b1;
  double b2;
};
