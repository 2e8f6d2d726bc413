#pragma once

#include <algorithm>
#include <cmath>
#include <complex>

// Gain in dB of 10*(b0 + b1/z + b2/z^2) / (a0 + a1/z + a2/z^2) at z = e^(jw).
template <class Network>
double GainDb(const Network& n, double sampleRate, double frequency)
{
  const double pi = 3.14159265358979323846;
  const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> h = 10.0 * (n.b0 + n.b1 * z1 + n.b2 * z2) / (n.a0 + n.a1 * z1 + n.a2 * z2);
  return 20.0 * std::log10(std::abs(h));
}

// Largest magnitude of the roots of a0*z^2 + a1*z + a2.
template <class Network>
double PoleRadius(const Network& n)
{
  const std::complex<double> root = std::sqrt(std::complex<double>(n.a1 * n.a1 - 4.0 * n.a0 * n.a2));
  return std::max(std::abs((-n.a1 + root) / (2.0 * n.a0)), std::abs((-n.a1 - root) / (2.0 * n.a0)));
}

inline double Db(double gain) { return 20.0 * std::log10(gain); }
