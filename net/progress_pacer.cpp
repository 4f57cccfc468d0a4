/*
 * Chooses redraw, cancel poll or nothing for each progress report, from the time since the last
 * step and the percentage last shown.
 */
#include "net/progress_pacer.h"

int ProgressPercent(uint32_t total, uint32_t now) {
    if (total == 0) return 0;
    // Widened first: 3000000000 * 100 would overflow 32 bits.
    const uint64_t percent = uint64_t(now) * 100 / total;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

ProgressPacer::Step ProgressPacer::Next(uint32_t total, uint32_t now, uint32_t clockMs,
                                        int& percent) {
    // Unsigned difference: right across a wrap, and huge (so due) when the clock went back.
    const uint32_t elapsed = clockMs - m_lastMs;
    const bool due = !m_started || elapsed >= kIntervalMs;
    const int current = ProgressPercent(total, now);
    // Lets the first 100 through early; repeats wait for the interval.
    const bool finishing = total != 0 && current == 100 && m_lastPercent != 100;
    if (!due && !finishing) return kNothing;
    m_started = true;
    m_lastMs = clockMs;
    if (total == 0) return kPollCancel;
    m_lastPercent = percent = current;
    return kRedraw;
}
