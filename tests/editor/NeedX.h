#pragma once
// For the window tests: what they cannot run without. On a developer's machine without an X
// server they are skipped; under CI that is a failure, so a green run means they ran.
#include <gtest/gtest.h>

#include "tests/host/HostDisplay.h"

#define WEXAN_NEED_X(cond, what)                    \
  do {                                              \
    if (!(cond)) {                                  \
      if (testhost::UnderCI()) FAIL() << (what);    \
      GTEST_SKIP() << (what);                       \
    }                                               \
  } while (0)
