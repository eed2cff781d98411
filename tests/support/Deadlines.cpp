/*
 * Stretches test deadlines by a factor read once from the environment.
 */
#include "Deadlines.h"

#include <cstdlib>

double deadlineScale() {
    static const double scale = [] {
        const char* given = std::getenv("VIEWER_TEST_TIMEOUT_SCALE");
        const double value = given != nullptr ? std::atof(given) : 1.0;
        // Unset, non-numeric or smaller values give 1, so 0.5 does not shorten a deadline.
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
        static_cast<double>(base.count()) * deadlineScale()));
}
