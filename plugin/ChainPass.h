#pragma once
// The fast chain's first pass over a chunk of frames: the glides of the network settings and the
// drive gain, the coefficients of the networks whose settings glide, and the driven samples.
// Nothing in it depends on an output, so it runs ahead of the library calls of the saturation;
// one build for SSE2 and one for AVX (chosen at run time), with the same operations in the same
// order as Calc and Smooth.
#include "Coeffs/PM100Hz.h"
#include "Coeffs/PM10k.h"

namespace wexan {

constexpr int kChunk = 32;        // frames per pass
constexpr double kOffset = 1e-10;  // keeps the networks' histories out of subnormal numbers in silence

// A smoother as plain numbers, so that the wider build shares no inline code with the rest.
struct Glide
{
  double smoothed, fb, in, target;
};

// Per chunk, left and right interleaved: index 2 * frame + channel.
struct ChunkScratch
{
  alignas(32) double c100[6][2 * kChunk];  // a0 a1 a2 b0 b1 b2 of the 100 Hz networks
  alignas(32) double c10k[6][2 * kChunk];  // the same of the 10 kHz networks
  alignas(32) double x[2 * kChunk];        // the driven samples, before the saturation
  alignas(32) double divisor[2 * kChunk];  // the drive gain's step after each multiplier
  alignas(32) double drive[2 * kChunk];    // the saturated samples, before the division
};

struct CoefficientPass
{
  Glide lowBoost, lowCut, highBoost, highCut, gain;
  // What glides in this chunk. A part that does not is left alone: its smoothers stay as they
  // are and its scratch is not written.
  bool low, high, drive;
  const PM100Hz::Prepared* p100;
  const PM10k::Prepared* p10k;
  const double* inL;
  const double* inR;
  int n;  // frames, 1 to kChunk
  ChunkScratch* out;
};

// The build for this CPU, chosen once when the module is loaded (never on the audio thread).
void RunCoefficientPass(CoefficientPass& pass);

void RunCoefficientPassSSE2(CoefficientPass& pass);
void RunCoefficientPassAVX(CoefficientPass& pass);  // only on a CPU with AVX
bool CpuHasAVX();

}  // namespace wexan
