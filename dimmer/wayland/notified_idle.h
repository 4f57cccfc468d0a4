#pragma once
// An idle time made from notifications: compositors that tell "idle for N ms" and "resumed"
// but never the idle time itself. The answer is shaped for the dimming decision, which runs at
// the delay's "idle" and at "resumed" while dimmed:
//   - after "idle": at least the delay, growing with the clock, so that the decision dims;
//   - otherwise: the time since the input last known (capped just below the delay), an upper
//     bound of the real idle time, and never a value that would dim.
// All clock arithmetic is modulo 2^32.

#include <cstdint>

class NotifiedIdle {
public:
    // A notification for `delayMs` was just made at `now`: it has not said "idle" yet. The input
    // last known stays where it was (a new delay is no input; taking it for one would end a
    // dimming); the first notification counts from `now`, so that nothing dims before it speaks.
    void Restart(std::uint32_t now, std::uint32_t delayMs) {
        m_delayMs = delayMs;
        m_idle = false;
        if (!m_started) m_lastInput = now;
        m_started = true;
    }
    // The delay's notification said "idle".
    void OnIdle(std::uint32_t now) {
        m_idle = true;
        m_idleAt = now;
    }
    // Any notification said "resumed": there was input just now.
    void OnResumed(std::uint32_t now) {
        m_idle = false;
        m_lastInput = now;
    }
    std::uint32_t IdleTime(std::uint32_t now) const {
        if (m_idle) {
            const std::uint64_t idle = std::uint64_t{m_delayMs} + (now - m_idleAt);
            return idle > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(idle);
        }
        const std::uint32_t sinceInput = now - m_lastInput;
        const std::uint32_t cap = m_delayMs > 0 ? m_delayMs - 1 : 0;
        return sinceInput < cap ? sinceInput : cap;
    }
    std::uint32_t DelayMs() const { return m_delayMs; }
    // Whether the last word of the notifications was "idle".
    bool IsIdle() const { return m_idle; }

private:
    std::uint32_t m_delayMs = 0;
    bool m_started = false;
    bool m_idle = false;
    std::uint32_t m_idleAt = 0;
    std::uint32_t m_lastInput = 0;
};
