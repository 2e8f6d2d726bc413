// The coefficient pass four lanes wide (two frames, left and right). Compiled with -mavx alone:
// AVX adds, subtracts and multiplies are the same IEEE operations as the scalar ones, and
// without FMA nothing is fused.
#include "plugin/ChainPassImpl.h"

#include <immintrin.h>

namespace wexan {
namespace {

struct Lane4
{
  __m256d v;
  Lane4(double x) : v(_mm256_set1_pd(x)) {}
  Lane4(__m256d x) : v(x) {}
};

inline Lane4 operator+(Lane4 a, Lane4 b) { return Lane4(_mm256_add_pd(a.v, b.v)); }
inline Lane4 operator-(Lane4 a, Lane4 b) { return Lane4(_mm256_sub_pd(a.v, b.v)); }
inline Lane4 operator*(Lane4 a, Lane4 b) { return Lane4(_mm256_mul_pd(a.v, b.v)); }

struct Lanes4
{
  using V = Lane4;
  static constexpr int kFrames = 2;
  static V Glides(Glide& g)
  {
    const double l0 = Step(g), r0 = Step(g), l1 = Step(g), r1 = Step(g);
    return V(_mm256_set_pd(r1, l1, r0, l0));
  }
  static V GlidesOfOne(Glide& g)
  {
    const double l0 = Step(g), r0 = Step(g);
    return V(_mm256_set_pd(r0, l0, r0, l0));
  }
  static void Store(double* at, V x) { _mm256_store_pd(at, x.v); }
};

}  // namespace

void RunCoefficientPassAVX(CoefficientPass& pass)
{
  RunPass<Lanes4>(pass);
}

}  // namespace wexan
