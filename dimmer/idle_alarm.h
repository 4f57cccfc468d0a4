#pragma once
// A call when the user has been idle for the delay, from the idle source itself, so that
// nothing in this program wakes while the user works or while the screen stays lit: the X
// server's IDLETIME alarm, the Wayland compositor's idle notification, or an idle watch of
// GNOME's idle monitor. One implementation per source, each in its own file.

#include <cstdint>
#include <functional>
#include <memory>

class IdleAlarm {
public:
    virtual ~IdleAlarm() = default;
    // Calls `onIdle` from the event loop each time the idle time reaches `delayMs` after input,
    // until watched again or stopped; replaces the delay and callback watched before. An idle
    // time already past the delay is not reported: the caller asks the idle time itself. False
    // where this source has no such alarm (the caller then times the delay itself).
    virtual bool Watch(std::uint32_t delayMs, std::function<void()> onIdle) = 0;
    virtual void Stop() = 0;
};

// The X server's IDLETIME counter (SYNC extension) on the toolkit's connection; Watch fails
// where there is no X server or no such counter.
std::unique_ptr<IdleAlarm> MakeX11IdleAlarm();

// An idle watch of GNOME's idle monitor over the session bus.
std::unique_ptr<IdleAlarm> MakeMutterIdleAlarm();
