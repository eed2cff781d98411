#pragma once

#include "Deadlines.h"

#include <chrono>
#include <thread>

// Polls `condition` until it holds or `timeout`, scaled as every deadline of
// the tests is (Deadlines.h), has passed; true if it held. Waiting on what the
// viewer shows or writes, not on fixed sleeps, keeps the tests quick on an
// idle machine and patient on a loaded one.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + scaledDeadline(timeout);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}
