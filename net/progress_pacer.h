#pragma once
// When a progress report from a transfer should reach the progress dialog. Reports come
// hundreds of times a second and each redraw costs about a millisecond, so the bar is redrawn
// at a rate a person can follow, and at 100; in between, the dialog is only asked whether
// Cancel was pressed, which must be answered well within 200 ms.

#include <cstdint>

// now * 100 / total in whole percent, without overflow; 0 when total is 0, at most 100.
int ProgressPercent(uint32_t total, uint32_t now);

class ProgressPacer {
public:
    enum Step {
        kNothing,     // leave the dialog alone
        kPollCancel,  // let the dialog handle its events (a press of Cancel), bar untouched
        kRedraw,      // show the percentage
    };
    static constexpr int64_t kIntervalMs = 100;

    // The step for a report of `now` of `total` bytes at `clockMs` (any monotonic clock in
    // milliseconds); for kRedraw, `percent` is what to show. An unknown size (total 0) never
    // moves the bar.
    Step Next(uint32_t total, uint32_t now, int64_t clockMs, int& percent);

private:
    bool m_started = false;
    int64_t m_lastMs = 0;
    int m_lastPercent = -1;
};
