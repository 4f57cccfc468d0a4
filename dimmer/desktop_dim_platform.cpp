// The running desktop as the idle watch sees it.

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "base/dbus_call.h"
#include "dimmer/dim_platform.h"
#include "dimmer/display_inhibitors.h"
#include "base/monotonic_clock.h"
#include "dimmer/mutter_idle_time.h"
#include "dimmer/screensaver_service.h"
#include "dimmer/session_backend.h"
#include "dimmer/wayland_idle_watch.h"
#include "dimmer/x11_idle_time.h"

namespace {

Display* ToolkitXDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) return GDK_DISPLAY_XDISPLAY(display);
    return nullptr;
}

class DesktopDimPlatform : public DimPlatform {
public:
    DesktopDimPlatform(IdleKind idle, std::shared_ptr<WaylandIdleWatch> wayland)
        : m_idle(idle), m_wayland(std::move(wayland)) {
        m_hasX11 = idle == IdleKind::X11ScreenSaver && m_x11.Open(ToolkitXDisplay());
        // Joined now, in the background, so that the first question finds them ready.
        m_sessionBus.Get();
        m_systemBus.Get();
    }

    std::uint32_t GetTickCount() override { return MonotonicTickCount(); }

    std::optional<std::uint32_t> GetIdleTime() override {
        std::uint32_t idle = 0;
        switch (m_idle) {
        case IdleKind::X11ScreenSaver:
            // GNOME's idle monitor where there is no X server after all.
            if (m_hasX11 ? m_x11.Query(idle) : QueryMutterIdleTime(m_sessionBus.Get(), idle))
                return idle;
            return std::nullopt;
        case IdleKind::MutterIdleMonitor:
            if (QueryMutterIdleTime(m_sessionBus.Get(), idle)) return idle;
            return std::nullopt;
        case IdleKind::ExtIdleNotify:
        case IdleKind::KdeIdle:
            if (m_wayland) return m_wayland->IdleTime();
            return std::nullopt;
        case IdleKind::Unavailable: break;
        }
        return std::nullopt;
    }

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
    IdleKind m_idle;
    std::shared_ptr<WaylandIdleWatch> m_wayland;
    X11IdleTime m_x11;
    bool m_hasX11 = false;
    AsyncBus m_sessionBus{G_BUS_TYPE_SESSION};
    AsyncBus m_systemBus{G_BUS_TYPE_SYSTEM};
    ScreenSaverService m_screenSaver{m_sessionBus};
};

} // namespace

std::unique_ptr<DimPlatform> MakeDesktopDimPlatform(IdleKind idle,
                                                    std::shared_ptr<WaylandIdleWatch> wayland) {
    return std::make_unique<DesktopDimPlatform>(idle, std::move(wayland));
}
