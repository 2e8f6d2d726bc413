#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// Bit-for-bit comparison of doubles; a mismatch shows both values to all 17 digits.
inline ::testing::AssertionResult SameBits(double got, double want)
{
  if (std::memcmp(&got, &want, sizeof(double)) == 0)
    return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "got %.17g, want %.17g", got, want);
  return ::testing::AssertionFailure() << text;
}

// Rounds to the number of decimals a printed figure carries.
inline std::string Printed(double v, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}
