#pragma once

// Two doubles in one SSE2 register, so the left and right channel's coefficients are computed
// together. SSE2 add/sub/mul are plain IEEE double operations (no fusing), so each lane gets
// exactly the bits the scalar code would give.
#if defined(__SSE2__)
#include <emmintrin.h>

struct Lane2
{
  __m128d v;
  Lane2(double x) : v(_mm_set1_pd(x)) {}
  Lane2(__m128d x) : v(x) {}
  static Lane2 Of(double left, double right) { return Lane2(_mm_set_pd(right, left)); }
  double Left() const { return _mm_cvtsd_f64(v); }
  double Right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline Lane2 operator+(Lane2 a, Lane2 b) { return Lane2(_mm_add_pd(a.v, b.v)); }
inline Lane2 operator-(Lane2 a, Lane2 b) { return Lane2(_mm_sub_pd(a.v, b.v)); }
inline Lane2 operator*(Lane2 a, Lane2 b) { return Lane2(_mm_mul_pd(a.v, b.v)); }

#define WEXAN_HAVE_LANE2 1
#endif

// One network's six coefficients from a per-block evaluator's Eval.
template <class Prepared, class Network>
inline void CalcOneChannel(const Prepared& prepared, Network& n, double boost, double cut)
{
  prepared.template Eval<double>(boost, cut, n.a0, n.a1, n.a2, n.b0, n.b1, n.b2);
}

// The coefficients of both channels from one per-block evaluator: its Eval runs once on a lane
// pair where SSE2 is there, or once per channel where it is not. Each lane gets the bits the
// scalar evaluation gives.
template <class Prepared, class Network>
inline void CalcBothChannels(const Prepared& prepared, Network& left, Network& right, double boostL, double cutL,
                             double boostR, double cutR)
{
#if defined(WEXAN_HAVE_LANE2)
  Lane2 c[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  prepared.template Eval<Lane2>(Lane2::Of(boostL, boostR), Lane2::Of(cutL, cutR), c[0], c[1], c[2], c[3], c[4],
                                c[5]);
  left.a0 = c[0].Left(); left.a1 = c[1].Left(); left.a2 = c[2].Left();
  left.b0 = c[3].Left(); left.b1 = c[4].Left(); left.b2 = c[5].Left();
  right.a0 = c[0].Right(); right.a1 = c[1].Right(); right.a2 = c[2].Right();
  right.b0 = c[3].Right(); right.b1 = c[4].Right(); right.b2 = c[5].Right();
#else
  CalcOneChannel(prepared, left, boostL, cutL);
  CalcOneChannel(prepared, right, boostR, cutR);
#endif
}
