#pragma once
// What the idle watch asks of the desktop. The desktop implementation talks to the X server and
// D-Bus; tests replace it with made-up times.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Whether some program holds the display on (a video player, a presentation), and how its
// release is learnt.
enum class DisplayHold {
    Free,
    // Held through a service that can only be asked (GNOME's, KDE's, logind's): ask again.
    HeldAsked,
    // Held only through this program's own screen-saver service, which tells when it ends.
    HeldTold,
};

class DimPlatform {
public:
    virtual ~DimPlatform() = default;
    // A monotonic millisecond clock as an unsigned 32-bit value: it wraps to 0 after
    // 4294967295, and every difference of two readings is taken modulo 2^32.
    virtual std::uint32_t GetTickCount() = 0;
    // Milliseconds since the user's last keyboard or mouse input; nothing when no source on this
    // desktop can tell (an X server without the screen-saver extension, no idle monitor).
    virtual std::optional<std::uint32_t> GetIdleTime() = 0;
    virtual DisplayHold GetDisplayHold() = 0;
    // `onChange` is called from the event loop whenever a hold this program is told about is
    // taken or released.
    virtual void SetOnHoldChanged(std::function<void()> /*onChange*/) {}
};

class IdleSystem;

// The platform of the running desktop: the idle time from `idle` (the session's idle system,
// which outlives the platform), and the display hold from the inhibitors that GNOME, KDE and
// logind report and from those made with this program's own screen-saver service where the
// desktop has none.
std::unique_ptr<DimPlatform> MakeDesktopDimPlatform(IdleSystem& idle);
