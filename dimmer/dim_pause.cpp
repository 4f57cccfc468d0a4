/*
 * Keeps one pause state for the dimmer to consult before it dims on idle; the timer and Resume
 * both finish in End, whose timestamp holds dimming back one further delay.
 */
#include "dimmer/dim_pause.h"

DimPause::DimPause(std::function<std::uint32_t()> clock) : m_clock(std::move(clock)) {
    // The timer runs on the same never-stepping clock.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { End(); });
}

void DimPause::PauseFor(int minutes) {
    const std::uint32_t ms = static_cast<std::uint32_t>(minutes) * 60u * 1000u;
    m_endsAt = m_clock() + ms;
    m_timer.StartOnce(static_cast<int>(ms));
    Start(State::UntilTime);
}

void DimPause::PauseUntilRestart() {
    // A timer left from PauseFor would otherwise end this pause early.
    m_timer.Stop();
    Start(State::UntilRestart);
}

wxDateTime DimPause::EndsAt() const {
    if (m_state != State::UntilTime) return wxDateTime();
    // A pause is a day at most, far inside the clock's range: the difference is exact.
    const auto left = static_cast<std::int32_t>(m_endsAt - m_clock());
    return wxDateTime::Now() + wxTimeSpan::Milliseconds(left > 0 ? left : 0);
}

void DimPause::Resume() {
    if (m_state == State::Off) return;
    m_timer.Stop();
    End();
}

void DimPause::Start(State state) {
    m_state = state;
    if (m_onChange) m_onChange();
}

void DimPause::End() {
    // Set before the callbacks: m_onEnd runs the dimmer's Decide, which asks
    // MsUntilIdleDimAllowed, and the 0 it gives while paused would start no timer.
    m_state = State::Off;
    m_ended = true;
    m_endedAt = m_clock();
    if (m_onEnd) m_onEnd();
    if (m_onChange) m_onChange();
}

bool DimPause::IdleDimAllowed(std::uint32_t delayMs) const {
    if (m_state != State::Off) return false;
    return !m_ended || m_clock() - m_endedAt >= delayMs;
}

std::uint32_t DimPause::MsUntilIdleDimAllowed(std::uint32_t delayMs) const {
    if (m_state != State::Off || !m_ended) return 0;
    const std::uint32_t since = m_clock() - m_endedAt;
    // With a delay of 600000 and 150000 ms since the end, 450000 remain.
    return since >= delayMs ? 0 : delayMs - since;
}
