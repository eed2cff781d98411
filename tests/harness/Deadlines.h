#pragma once

#include <chrono>

// The tests' own deadlines grow as CTest's timeouts do: CTest hands every test
// VIEWER_TEST_TIMEOUT_SCALE (cmake/ViewerTests.cmake), 4 in the sanitized
// build, where every program runs slower; run by hand, without it, the scale
// is 1. Every wait with a deadline in the harness goes through scaledDeadline,
// so a bound written for a plain build holds in any build.
double deadlineScale();
std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base);
