/*
 * Joins seconds and nanoseconds in 64 bits before truncating, so unsigned subtraction of two
 * readings works across a wrap.
 */
#include "base/monotonic_clock.h"

#include <time.h>

std::uint32_t MonotonicTickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}
