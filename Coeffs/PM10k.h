#pragma once

#include "Coeffs/NetworkStep.h"
#include "Coeffs/Lanes.h"

// The 10 kHz network: a broad high shelf, one second-order section whose coefficients follow the
// sample rate and two settings (boost raises the highs as it falls from 1, cut lowers them).
class PM10k
{
public:
  // Rows of the constant tables: the terms in boost B and cut C.
  enum Row { kOne, kC, kC2, kB, kBC, kBC2, kBB, kBBC, kBBC2 };
  // Denominator columns (a0 and a2 use D0..D2, a1 uses E0 and E2).
  enum DenCol { kD0, kD1, kD2, kE0, kE2 };
  // Numerator columns (b0 and b2 use N0..N2, b1 uses M0 and M2).
  enum NumCol { kN0, kN1, kN2, kM0, kM2 };

  static constexpr double kDen[9][5] = {
    {0.0110304579871281, 1.41304625582443E-06, 2.91142793457182E-11, 0.0220609159742563, -5.82285586914364E-11},
    {2.77484809081666E-17, 3.11058915237015E-06, 3.1822584401134E-10, 5.54969618163331E-17, -6.36451688022679E-10},
    {-4.31084997517523E-18, -4.83243865300345E-07, -1.72513274390449E-10, -8.62169995035047E-18, 3.45026548780897E-10},
    {-1.91583316143768E-16, 5.08406952008049E-06, 1.31168993618077E-10, -3.83166632287537E-16, -2.62337987236154E-10},
    {-4.81951519741266E-31, -4.12368896639611E-20, 1.4337076046627E-09, -9.63903039482533E-31, -2.86741520932541E-09},
    {-7.87216638415673E-33, -6.73560811207914E-22, 2.34180915462091E-11, -1.57443327683135E-32, -4.68361830924183E-11},
    {2.11054578764551E-16, -5.60078075987088E-06, -1.44500143604669E-10, 4.22109157529101E-16, 2.89000287209338E-10},
    {5.30933888353809E-31, 4.54279347114779E-20, -1.57942017428359E-09, 1.06186777670762E-30, 3.15884034856719E-09},
    {-4.11102022283856E-32, -3.51748423630898E-21, 1.22294478074682E-10, -8.22204044567712E-32, -2.44588956149364E-10},
  };
  // Rows kOne..kBC2; N0 and M0 have no terms in B.
  static constexpr double kNum[6][5] = {
    {0.000931682725911275, 5.92419778097945E-07, 1.46642649852514E-11, 0.00186336545182255, -2.93285299705028E-11},
    {2.34376309329913E-18, 2.62734528706982E-07, 1.60283826582981E-10, 4.68752618659827E-18, -3.20567653165961E-10},
    {-2.34376309329913E-18, -2.62734528706982E-07, -1.60283826582981E-10, -4.68752618659827E-18, 3.20567653165961E-10},
    {0, -5.16711239790394E-07, -1.33311499865922E-11, 0, 2.66622999731844E-11},
    {0, -1.2998510115437E-21, -1.45712569620892E-10, 0, 2.91425139241783E-10},
    {0, 1.2998510115437E-21, 1.45712569620892E-10, 0, -2.91425139241783E-10},
  };

  PM10k() : in(0), out(0), x1(0), x2(0), y1(0), y2(0), a0(0), a1(0), a2(0), b0(0), b1(0), b2(0) {}

  // The reference evaluation. f(r) is a row's sample-rate part, t(k) the boost part built from
  // the rows B*C^k and B^2*C^k, c0(r) a row's constant term; the cut is applied Horner-fashion.
  // Every constant takes part, the ones of order 1e-33 too: this grouping fixes the last bit.
  void Calc(double sampleRate, double boost, double cut)
  {
    const double fs = sampleRate, B = boost, C = cut;
    const auto& d = kDen;
    const auto& n = kNum;
    {
      auto f = [&](int r) { return (d[r][kD1] + d[r][kD2] * fs) * fs; };
      auto t = [&](int k) {
        const double h = f(kBB + k) + d[kBB + k][kD0];
        return ((f(kB + k) + h * B) + d[kB + k][kD0]) * B;
      };
      a0 = InCut(f, t, [&](int r) { return d[r][kD0]; }, C);
    }
    {
      auto f = [&](int r) { return d[r][kE2] * (fs * fs); };
      auto t = [&](int k) {
        const double h = f(kBB + k) + d[kBB + k][kE0];
        return ((f(kB + k) + h * B) + d[kB + k][kE0]) * B;
      };
      a1 = InCut(f, t, [&](int r) { return d[r][kE0]; }, C);
    }
    {
      auto f = [&](int r) { return (d[r][kD2] * fs - d[r][kD1]) * fs; };
      auto t = [&](int k) {
        const double h = f(kBB + k) + d[kBB + k][kD0];
        return ((f(kB + k) + h * B) + d[kB + k][kD0]) * B;
      };
      a2 = InCut(f, t, [&](int r) { return d[r][kD0]; }, C);
    }
    {
      auto f = [&](int r) { return (n[r][kN1] + n[r][kN2] * fs) * fs; };
      auto t = [&](int k) { return (n[kB + k][kN1] + n[kB + k][kN2] * fs) * (fs * B); };
      b0 = InCut(f, t, [&](int r) { return n[r][kN0]; }, C);
    }
    {
      auto f = [&](int r) { return n[r][kM2] * (fs * fs); };
      auto t = [&](int k) { return (n[kB + k][kM2] * B) * (fs * fs); };
      b1 = InCut(f, t, [&](int r) { return n[r][kM0]; }, C);
    }
    {
      auto f = [&](int r) { return (n[r][kN2] * fs - n[r][kN1]) * fs; };
      auto t = [&](int k) { return (n[kB + k][kN2] * fs - n[kB + k][kN1]) * (fs * B); };
      b2 = InCut(f, t, [&](int r) { return n[r][kN0]; }, C);
    }
  }

  double Process(double input) { return NetworkStep(*this, input); }

  // Per-block evaluator: the chain recomputes the coefficients every sample at one sample rate,
  // so every row's sample-rate part (and, for the denominators, the whole B^2 rows) is formed
  // once in Prepare. Calc / Calc2 then give coefficients identical, bit for bit, to PM10k::Calc;
  // products with the boost, such as fs*B, stay per sample because they are not pure in fs.
  struct Prepared
  {
    struct Den
    {
      double f[3];   // f(1), f(C), f(C^2)
      double fB[3];  // f(B*C^k)
      double h[3];   // f(B^2*C^k) + c0(B^2*C^k)
    };
    struct Num
    {
      double f[3];   // f(1), f(C), f(C^2)
      double g[3];   // the fs polynomial of row B*C^k, before its product with fs*B
    };

    void Prepare(double sampleRate)
    {
      const double fs = sampleRate;
      const double fsfs = fs * fs;
      const auto& d = kDen;
      const auto& n = kNum;
      mFs = fs;
      mFsFs = fsfs;
      for (int r = 0; r < 3; ++r)
      {
        mA0.f[r] = (d[r][kD1] + d[r][kD2] * fs) * fs;
        mA1.f[r] = d[r][kE2] * fsfs;
        mA2.f[r] = (d[r][kD2] * fs - d[r][kD1]) * fs;
        mB0.f[r] = (n[r][kN1] + n[r][kN2] * fs) * fs;
        mB1f[r] = n[r][kM2] * fsfs;
        mB2.f[r] = (n[r][kN2] * fs - n[r][kN1]) * fs;
      }
      for (int k = 0; k < 3; ++k)
      {
        const int b = kB + k, bb = kBB + k;
        mA0.fB[k] = (d[b][kD1] + d[b][kD2] * fs) * fs;
        mA0.h[k] = (d[bb][kD1] + d[bb][kD2] * fs) * fs + d[bb][kD0];
        mA1.fB[k] = d[b][kE2] * fsfs;
        mA1.h[k] = d[bb][kE2] * fsfs + d[bb][kE0];
        mA2.fB[k] = (d[b][kD2] * fs - d[b][kD1]) * fs;
        mA2.h[k] = (d[bb][kD2] * fs - d[bb][kD1]) * fs + d[bb][kD0];
        mB0.g[k] = n[b][kN1] + n[b][kN2] * fs;
        mB2.g[k] = n[b][kN2] * fs - n[b][kN1];
      }
    }

    void Calc(PM10k& net, double boost, double cut) const
    {
      CalcOneChannel(*this, net, boost, cut);
    }

    // Both channels in one pass (one SSE2 lane each where available).
    void Calc2(PM10k& left, PM10k& right, double boostL, double cutL, double boostR, double cutR) const
    {
      CalcBothChannels(*this, left, right, boostL, cutL, boostR, cutR);
    }

    template <class V>
    void Eval(V B, V C, V& a0, V& a1, V& a2, V& b0, V& b1, V& b2) const
    {
      const auto& n = kNum;
      a0 = DenEval(mA0, kD0, B, C);
      a1 = DenEval(mA1, kE0, B, C);
      a2 = DenEval(mA2, kD0, B, C);
      const V fsB = V(mFs) * B;
      {
        const V t[3] = {V(mB0.g[0]) * fsB, V(mB0.g[1]) * fsB, V(mB0.g[2]) * fsB};
        b0 = Horner(mB0.f, t, kN0, C, n);
      }
      {
        const V t[3] = {(V(n[kB][kM2]) * B) * V(mFsFs), (V(n[kBC][kM2]) * B) * V(mFsFs),
                        (V(n[kBC2][kM2]) * B) * V(mFsFs)};
        b1 = Horner(mB1f, t, kM0, C, n);
      }
      {
        const V t[3] = {V(mB2.g[0]) * fsB, V(mB2.g[1]) * fsB, V(mB2.g[2]) * fsB};
        b2 = Horner(mB2.f, t, kN0, C, n);
      }
    }

    double mFs = 0, mFsFs = 0;
    Den mA0{}, mA1{}, mA2{};
    Num mB0{}, mB2{};
    double mB1f[3] = {0, 0, 0};

  private:
    template <class V, class Table>
    static V Horner(const double (&f)[3], const V (&t)[3], int c0Col, V C, const Table& tab)
    {
      const V v2 = (V(f[2]) + t[2]) + V(tab[kC2][c0Col]);
      const V v1 = (V(f[1]) + (v2 * C + t[1])) + V(tab[kC][c0Col]);
      return (V(f[0]) + (v1 * C + t[0])) + V(tab[kOne][c0Col]);
    }

    template <class V>
    static V DenEval(const Den& p, int c0Col, V B, V C)
    {
      const auto& d = kDen;
      const V t[3] = {((V(p.fB[0]) + V(p.h[0]) * B) + V(d[kB][c0Col])) * B,
                      ((V(p.fB[1]) + V(p.h[1]) * B) + V(d[kBC][c0Col])) * B,
                      ((V(p.fB[2]) + V(p.h[2]) * B) + V(d[kBC2][c0Col])) * B};
      return Horner(p.f, t, c0Col, C, d);
    }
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

private:
  // Steps V2, V1 and the coefficient: the cut applied to the rows C^2, C and 1 in turn.
  template <class F, class T, class K>
  static double InCut(const F& f, const T& t, const K& c0, double C)
  {
    const double v2 = (f(kC2) + t(2)) + c0(kC2);
    const double v1 = (f(kC) + (v2 * C + t(1))) + c0(kC);
    return (f(kOne) + (v1 * C + t(0))) + c0(kOne);
  }
};
