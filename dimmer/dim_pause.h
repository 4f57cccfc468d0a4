#pragma once
// A pause of idle dimming, asked by the user: for some minutes or until the program ends. While
// it lasts the dimmer does not dim when idle ("Dim Now" still dims); when it ends the idle clock
// starts from that moment, so the screen dims one full delay later at the soonest. It lives in
// memory only: a new start is never paused. Its length is kept on the dimmer's clock, which
// never steps: setting the wall clock (a time zone, NTP) neither lengthens nor shortens it.

#include <cstdint>
#include <functional>
#include <wx/datetime.h>
#include <wx/timer.h>

class DimPause {
public:
    enum class State { Off, UntilTime, UntilRestart };

    // `clock` is the dimmer's clock in milliseconds (modulo 2^32).
    explicit DimPause(std::function<std::uint32_t()> clock);
    DimPause(const DimPause&) = delete;
    DimPause& operator=(const DimPause&) = delete;

    // Pauses for `minutes` from now, replacing any pause under way; it ends by a one-shot timer.
    void PauseFor(int minutes);
    void PauseUntilRestart();
    // Ends the pause now, as its timer would.
    void Resume();

    State GetState() const { return m_state; }
    // The end of an UntilTime pause on the wall clock as it reads now (invalid otherwise).
    wxDateTime EndsAt() const;

    // Whether idle dimming may happen now with an idle delay of `delayMs`: not while paused, nor
    // within one delay after the pause ended.
    bool IdleDimAllowed(std::uint32_t delayMs) const;
    // How long until IdleDimAllowed turns true after a pause that has ended; 0 while a pause
    // lasts (its end is told) or when it is allowed already.
    std::uint32_t MsUntilIdleDimAllowed(std::uint32_t delayMs) const;

    // Told of every start and end of a pause (the tray's tooltip and menu follow it).
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    // Told when a pause ends: the idle clock counts from now.
    void SetOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

private:
    void Start(State state);
    void End();

    std::function<std::uint32_t()> m_clock;
    State m_state = State::Off;
    // The dimmer's clock at the end of an UntilTime pause.
    std::uint32_t m_endsAt = 0;
    wxTimer m_timer;
    // The dimmer's clock when the last pause ended, if one did.
    bool m_ended = false;
    std::uint32_t m_endedAt = 0;
    std::function<void()> m_onChange;
    std::function<void()> m_onEnd;
};
