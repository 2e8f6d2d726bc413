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
