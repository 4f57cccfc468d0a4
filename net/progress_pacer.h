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

    // The step for a report of `now` of `total` bytes at `clockMs`, a millisecond tick count
    // that may wrap past 2^32; for kRedraw, `percent` is what to show. An unknown size
    // (total 0) never moves the bar. A clock that went back counts as due: the dialog must
    // never stop answering because of the clock.
    Step Next(uint32_t total, uint32_t now, uint32_t clockMs, int& percent);

private:
    bool m_started = false;
    uint32_t m_lastMs = 0;
    int m_lastPercent = -1;
};
