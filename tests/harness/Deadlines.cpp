/*
 * Stretches a test's base wait by a factor read from the environment at the first call and kept
 * for the whole process, so changing the variable later has no effect.
 */
#include "Deadlines.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

double deadlineScale() {
    static const double scale = [] {
        const char* given = std::getenv("VIEWER_TEST_TIMEOUT_SCALE");
        if (given == nullptr) {
            return 1.0;
        }
        // Anything but a finite number of at least 1 leaves the scale at 1.
        char* end = nullptr;
        // strtod sets errno on a range error but never clears it, so an older ERANGE would reject
        // a good value.
        errno = 0;
        const double value = std::strtod(given, &end);
        // The whole string must parse: "4x" stops at the x and gives 1.
        if (end == given || *end != '\0' || errno == ERANGE || !std::isfinite(value) ||
            value < 1.0) {
            return 1.0;
        }
        return value;
    }();
    return scale;
}

std::chrono::milliseconds scaledDeadline(std::chrono::milliseconds base) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
        static_cast<double>(base.count()) * deadlineScale()));
}
