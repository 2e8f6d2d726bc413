/*
 * Runs a coefficient pass through its AVX or SSE2 version, chosen once from the CPU during static
 * initialisation.
 */
#include "plugin/ChainPassImpl.h"

namespace wexan {
namespace {

struct Lanes2
{
  using V = Lane2;
  static constexpr int kFrames = 1;
  static V Glides(Glide& g)
  {
    // Separate declarators fix the order, left first; as arguments of Of, the two calls could run
    // in either order.
    const double l = Step(g), r = Step(g);
    return Lane2::Of(l, r);
  }
  static V GlidesOfOne(Glide& g) { return Glides(g); }
  // The address must be 16-byte aligned.
  static void Store(double* at, V x) { _mm_store_pd(at, x.v); }
};

}  // namespace

void RunCoefficientPassSSE2(CoefficientPass& pass)
{
  RunPass<Lanes2>(pass);
}

bool CpuHasAVX()
{
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}

namespace {
void (*const sRunCoefficientPass)(CoefficientPass&) = CpuHasAVX() ? RunCoefficientPassAVX : RunCoefficientPassSSE2;
}

void RunCoefficientPass(CoefficientPass& pass)
{
  sRunCoefficientPass(pass);
}

}  // namespace wexan
