/*
 * A timed pause keeps a wall-clock end beside a one-shot timer. The timer and an early resume
 * finish through the same step. It stamps the dimmer's clock, from which the two queries count the
 * idle delay.
 */
#include "dimmer/dim_pause.h"

DimPause::DimPause(std::function<std::uint32_t()> clock) : m_clock(std::move(clock)) {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // A suspended machine's monotonic clock stood still while the wall clock went on; the
        // pause ends at the time it said.
        const wxTimeSpan left = m_endsAt - wxDateTime::Now();
        // Up to a second left counts as over; a wall clock set back ten minutes re-arms for about
        // 600000 ms.
        if (left.GetMilliseconds() > 1000) {
            m_timer.StartOnce(static_cast<int>(left.GetMilliseconds().GetValue()));
            return;
        }
        End();
    });
}

void DimPause::PauseFor(int minutes) {
    m_endsAt = wxDateTime::Now() + wxTimeSpan::Minutes(minutes);
    m_timer.StartOnce(minutes * 60 * 1000);
    Start(State::UntilTime);
}

void DimPause::PauseUntilRestart() {
    m_timer.Stop();
    m_endsAt = wxDateTime();
    Start(State::UntilRestart);
}

void DimPause::Resume() {
    // Without this, resuming when not paused would restart the idle delay.
    if (m_state == State::Off) return;
    m_timer.Stop();
    End();
}

void DimPause::Start(State state) {
    m_state = state;
    if (m_onChange) m_onChange();
}

void DimPause::End() {
    m_state = State::Off;
    m_endsAt = wxDateTime();
    m_ended = true;
    m_endedAt = m_clock();
    // State and stamp are already set because the dimmer's callback queries them at once.
    if (m_onEnd) m_onEnd();
    if (m_onChange) m_onChange();
}

bool DimPause::IdleDimAllowed(std::uint32_t delayMs) const {
    if (m_state != State::Off) return false;
    return !m_ended || m_clock() - m_endedAt >= delayMs;
}

std::uint32_t DimPause::MsUntilIdleDimAllowed(std::uint32_t delayMs) const {
    if (m_state != State::Off || !m_ended) return 0;
    // Unsigned subtraction survives the clock's wrap: ended at 4294967000, now 704, gives 1000.
    const std::uint32_t since = m_clock() - m_endedAt;
    return since >= delayMs ? 0 : delayMs - since;
}
