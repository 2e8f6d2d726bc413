#pragma once

// The per-sample step shared by both tone networks: they differ only in how they compute their
// coefficients, so the state layout and this step are common. The coefficients are kept as
// computed (not normalised by a0) because they change every sample; the step divides instead.
template <class Network>
inline double NetworkStep(Network& n, double input)
{
  n.in = 10.0 * input;
  const double y = ((((n.b0 * n.in + n.b1 * n.x1) + n.b2 * n.x2) - n.a1 * n.y1) - n.a2 * n.y2) / n.a0;
  n.out = y;
  n.x2 = n.x1;
  n.x1 = n.in;
  n.y2 = n.y1;
  n.y1 = y;
  return y;
}
