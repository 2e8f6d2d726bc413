// The audio callback allocates nothing, in any of its paths: blocks of one frame and of many,
// gliding and held settings, a new rate, a non-finite sample. Every allocation of this test
// program passes through the operator new below; it counts those made by the thread that is
// being watched.
#include "tests/plugin/WexanProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {
thread_local bool tWatched = false;
thread_local int tAllocations = 0;
}  // namespace

// Out of line, so that the compiler pairs no inlined free() with a new.
__attribute__((noinline)) void* operator new(std::size_t size)
{
  if (tWatched) ++tAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(AudioThread, ProcessingAllocatesNothing)
{
  auto w = WexanProbe::Make(48000.0);
  std::vector<double> l(4096, 0.25), r(4096, -0.25);
  r[700] = std::numeric_limits<double>::quiet_NaN();
  auto process = [&](int frames) {
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {l.data(), r.data()};
    tWatched = true;
    w->ProcessDoubleReplacing(in, out, frames);
    tWatched = false;
  };
  for (int round = 0; round < 12; ++round)  // long enough for every glide to settle
    process(4096);
  WexanProbe::SetNormalized(*w, kHigh, 0.1);
  WexanProbe::SetSampleRate(*w, 44100.0);
  for (int frames : {1, 1, 2, 3, 16, 4096, 0, 1})
  {
    process(frames);
    r[700] = std::numeric_limits<double>::quiet_NaN();
  }
  EXPECT_EQ(tAllocations, 0);
}

}  // namespace
