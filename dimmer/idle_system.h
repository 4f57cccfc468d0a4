#pragma once
// One idle system of the desktop (the X server's, a Wayland compositor's idle notifications,
// GNOME's idle monitor, or none), doing the three things the dimmer asks of it: tell the idle
// time, call at the delay, and call at the first input while the screen is dimmed. Each is one
// object, made by its row of the session's idle sources (session_backend.cpp), so that the
// three always watch the same clock. Nothing in this program wakes while the user works or while
// the screen stays lit: the alarm comes from the idle system itself, and the wake-up is armed
// only while the screen is dimmed.

#include <cstdint>
#include <functional>
#include <optional>

class IdleSystem {
public:
    virtual ~IdleSystem() = default;

    // Milliseconds since the user's last keyboard or mouse input; nothing when this system
    // cannot tell (an X server without the screen-saver extension, no idle monitor).
    virtual std::optional<std::uint32_t> IdleTime() = 0;

    // Calls `onIdle` from the event loop each time the idle time reaches `delayMs` after input,
    // until watched again or stopped; replaces the delay and callback watched before. An idle
    // time already past the delay is not reported: the caller asks the idle time itself. False
    // where this system has no such alarm (the caller then times the delay itself).
    virtual bool WatchDelay(std::uint32_t delayMs, std::function<void()> onIdle) = 0;
    virtual void StopWatching() = 0;

    // Calls `onInput` once, from the event loop, soon after the next input; the wake-up is then
    // spent and must be armed again for the input after. Arming again replaces the callback.
    // False when this system cannot report input this way (the dimmer then asks again itself).
    virtual bool ArmWake(std::function<void()> onInput) = 0;
    // Forgets the callback; no call follows.
    virtual void DisarmWake() = 0;
};
