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
// does so for a single frame, its values repeated in the unused lanes; Store() writes the lanes
// of the frames present.
template <class Lanes>
void RunPass(CoefficientPass& p)
{
  using V = typename Lanes::V;
  constexpr int F = Lanes::kFrames;
  ChunkScratch& s = *p.out;
  // Local copies: nothing the loop stores can alias them.
  const PM100Hz::Prepared p100 = p.p100;
  const PM10k::Prepared p10k = p.p10k;
  Glide lb = p.lowBoost, lc = p.lowCut, hb = p.highBoost, hc = p.highCut, g = p.gain;
  for (int i = 0; i < p.n; i += F)
  {
    const int frames = p.n - i < F ? p.n - i : F;
    const bool full = frames == F;
    const V lbv = full ? Lanes::Glides(lb) : Lanes::GlidesOfOne(lb);
    const V lcv = full ? Lanes::Glides(lc) : Lanes::GlidesOfOne(lc);
    const V hbv = full ? Lanes::Glides(hb) : Lanes::GlidesOfOne(hb);
    const V hcv = full ? Lanes::Glides(hc) : Lanes::GlidesOfOne(hc);
    const int j = 2 * i;
    V c[6] = {V(0.0), V(0.0), V(0.0), V(0.0), V(0.0), V(0.0)};
    p100.Eval<V>(lbv, lcv, c[0], c[1], c[2], c[3], c[4], c[5]);
    for (int k = 0; k < 6; ++k) Lanes::Store(&s.c100[k][j], c[k], frames);
    p10k.Eval<V>(hbv, hcv, c[0], c[1], c[2], c[3], c[4], c[5]);
    for (int k = 0; k < 6; ++k) Lanes::Store(&s.c10k[k][j], c[k], frames);

    // The drive gain steps four times per frame: multiplier and divisor, left then right.
    for (int f = i; f < i + frames; ++f)
    {
      const double l = p.inL[f], r = p.inR[f];
      s.in[2 * f] = l;
      s.in[2 * f + 1] = r;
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
  p.lowBoost = lb;
  p.lowCut = lc;
  p.highBoost = hb;
  p.highCut = hc;
  p.gain = g;
}

}  // namespace
}  // namespace wexan
