// The running desktop as the idle watch sees it.

#include "base/dbus_call.h"
#include "base/monotonic_clock.h"
#include "dimmer/dim_platform.h"
#include "dimmer/idle_system.h"
#include "dimmer/inhibit/display_inhibitors.h"
#include "dimmer/inhibit/screensaver_service.h"

namespace {

class DesktopDimPlatform : public DimPlatform {
public:
    explicit DesktopDimPlatform(IdleSystem& idle) : m_idle(idle) {
        // Joined now, in the background, so that the first question finds them ready.
        m_sessionBus.Get();
        m_systemBus.Get();
    }

    std::uint32_t GetTickCount() override { return MonotonicTickCount(); }

    std::optional<std::uint32_t> GetIdleTime() override { return m_idle.IdleTime(); }

    DisplayHold GetDisplayHold() override {
        // Inhibitions made with this program itself, where it serves the screen saver: their
        // end is told, so the others need not be asked until then.
        if (m_screenSaver.IsInhibited()) return DisplayHold::HeldTold;
        // Each service that is not there (or not yet joined) counts as not holding the display;
        // any one that says it does is enough.
        bool inhibited = false;
        GDBusConnection* session = m_sessionBus.Get();
        if (QueryGnomeIdleInhibited(session, inhibited) && inhibited) return DisplayHold::HeldAsked;
        if (QueryKdeScreenInhibited(session, inhibited) && inhibited) return DisplayHold::HeldAsked;
        if (QueryLogindIdleInhibited(m_systemBus.Get(), inhibited) && inhibited)
            return DisplayHold::HeldAsked;
        return DisplayHold::Free;
    }

    void SetOnHoldChanged(std::function<void()> onChange) override {
        m_screenSaver.SetOnChange(std::move(onChange));
    }

private:
    IdleSystem& m_idle;
    AsyncBus m_sessionBus{G_BUS_TYPE_SESSION};
    AsyncBus m_systemBus{G_BUS_TYPE_SYSTEM};
    ScreenSaverService m_screenSaver{m_sessionBus};
};

} // namespace

std::unique_ptr<DimPlatform> MakeDesktopDimPlatform(IdleSystem& idle) {
    return std::make_unique<DesktopDimPlatform>(idle);
}
