#pragma once
// The body of the coefficient pass, compiled once per instruction set. Everything here has
// internal linkage, so the AVX build's code cannot stand in for the SSE2 build's anywhere.
#include "plugin/ChainPass.h"

namespace wexan {
namespace {

// Smooth::Process, operation for operation.
inline double Step(Glide& g)
{
  const double held = g.smoothed * g.fb;
  const double fresh = g.target * g.in;
  g.smoothed = held + fresh;
  return g.smoothed;
}

// Lanes: a policy with the vector type V of 2 * kFrames lanes; Glides(g) steps the smoother g
// once per lane (left, right, for each frame in turn) and gives the values as a V; GlidesOfOne(g)
// does so for a single frame, its values repeated in the unused lanes; Store() writes all lanes.
// A chunk's frame count may be odd: the lanes of the missing frame then land in scratch past the
// chunk's frames, which nothing reads (a full chunk is a whole number of groups, so they never
// pass the end of the scratch).
static_assert(kChunk % 2 == 0, "a full chunk holds whole groups of frames");

template <class Lanes, class Prepared>
inline void Coefficients(const Prepared& prepared, typename Lanes::V boost, typename Lanes::V cut,
                         double (*to)[2 * kChunk], int j)
{
  using V = typename Lanes::V;
  V c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, c5 = 0.0;
  prepared.template Eval<V>(boost, cut, c0, c1, c2, c3, c4, c5);
  Lanes::Store(&to[0][j], c0);
  Lanes::Store(&to[1][j], c1);
  Lanes::Store(&to[2][j], c2);
  Lanes::Store(&to[3][j], c3);
  Lanes::Store(&to[4][j], c4);
  Lanes::Store(&to[5][j], c5);
}

template <class Lanes>
inline void RunFrames(CoefficientPass& p, const PM100Hz::Prepared& p100, const PM10k::Prepared& p10k)
{
  using V = typename Lanes::V;
  constexpr int F = Lanes::kFrames;
  ChunkScratch& __restrict s = *p.out;
  Glide lb = p.lowBoost, lc = p.lowCut, hb = p.highBoost, hc = p.highCut, g = p.gain;
  const bool low = p.low, high = p.high, drive = p.drive;
  for (int i = 0; i < p.n; i += F)
  {
    const int frames = p.n - i < F ? p.n - i : F;
    const bool full = frames == F;
    const int j = 2 * i;
    if (low)
    {
      const V b = full ? Lanes::Glides(lb) : Lanes::GlidesOfOne(lb);
      const V c = full ? Lanes::Glides(lc) : Lanes::GlidesOfOne(lc);
      Coefficients<Lanes>(p100, b, c, s.c100, j);
    }
    if (high)
    {
      const V b = full ? Lanes::Glides(hb) : Lanes::GlidesOfOne(hb);
      const V c = full ? Lanes::Glides(hc) : Lanes::GlidesOfOne(hc);
      Coefficients<Lanes>(p10k, b, c, s.c10k, j);
    }

    // The drive gain steps four times per frame: multiplier and divisor, left then right.
    if (drive)
      for (int f = i; f < i + frames; ++f)
      {
        const double l = p.inL[f], r = p.inR[f];
        const double g1 = Step(g);
        const double g2 = Step(g);
        const double g3 = Step(g);
        const double g4 = Step(g);
        s.x[2 * f] = (l + kOffset) * g1;
        s.x[2 * f + 1] = (r + kOffset) * g3;
        s.divisor[2 * f] = g2;
        s.divisor[2 * f + 1] = g4;
      }
  }
  p.lowBoost.smoothed = lb.smoothed;
  p.lowCut.smoothed = lc.smoothed;
  p.highBoost.smoothed = hb.smoothed;
  p.highCut.smoothed = hc.smoothed;
  p.gain.smoothed = g.smoothed;
}

// Through local copies of the evaluators, which no store of the loop can alias, their constants
// need no reloading in every group of frames; for one or two groups the copy costs more than
// that saves. Each form is a function of its own with everything inlined into it: the compiler
// would not inline the evaluations twice into one.
template <class Lanes>
__attribute__((noinline, flatten)) void RunCopied(CoefficientPass& p)
{
  const PM100Hz::Prepared p100 = *p.p100;
  const PM10k::Prepared p10k = *p.p10k;
  RunFrames<Lanes>(p, p100, p10k);
}

template <class Lanes>
__attribute__((noinline, flatten)) void RunDirect(CoefficientPass& p)
{
  RunFrames<Lanes>(p, *p.p100, *p.p10k);
}

template <class Lanes>
void RunPass(CoefficientPass& p)
{
  if (p.n > 2 * Lanes::kFrames)
    RunCopied<Lanes>(p);
  else
    RunDirect<Lanes>(p);
}

}  // namespace
}  // namespace wexan
