// The running desktop as the idle watch sees it.

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "dimmer/dbus_call.h"
#include "dimmer/dim_platform.h"
#include "dimmer/display_inhibitors.h"
#include "dimmer/monotonic_clock.h"
#include "dimmer/mutter_idle_time.h"
#include "dimmer/x11_idle_time.h"

namespace {

Display* ToolkitXDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) return GDK_DISPLAY_XDISPLAY(display);
    return nullptr;
}

class DesktopDimPlatform : public DimPlatform {
public:
    DesktopDimPlatform() { m_hasX11 = m_x11.Open(ToolkitXDisplay()); }
    ~DesktopDimPlatform() override {
        if (m_sessionBus) g_object_unref(m_sessionBus);
        if (m_systemBus) g_object_unref(m_systemBus);
    }

    std::uint32_t GetTickCount() override { return MonotonicTickCount(); }

    std::uint32_t GetIdleTime() override {
        std::uint32_t idle = 0;
        if (m_hasX11 && m_x11.Query(idle)) return idle;
        if (!m_hasX11 && QueryMutterIdleTime(Bus(m_sessionBus, G_BUS_TYPE_SESSION), idle))
            return idle;
        // Nobody can tell how long the user has been idle: 0 keeps the delay from ever passing,
        // so the screen is never dimmed on a guess ("Dim Now" still works).
        return 0;
    }

    bool CanDimDisplay() override {
        bool inhibited = false;
        GDBusConnection* session = Bus(m_sessionBus, G_BUS_TYPE_SESSION);
        if (QueryGnomeIdleInhibited(session, inhibited) && inhibited) return false;
        if (QueryKdeScreenInhibited(session, inhibited) && inhibited) return false;
        if (QueryLogindIdleInhibited(Bus(m_systemBus, G_BUS_TYPE_SYSTEM), inhibited) && inhibited)
            return false;
        return true;
    }

private:
    // Joins a bus on first need, and again after it went away.
    static GDBusConnection* Bus(GDBusConnection*& bus, GBusType type) {
        if (bus && g_dbus_connection_is_closed(bus)) {
            g_object_unref(bus);
            bus = nullptr;
        }
        if (!bus) bus = ConnectBus(type);
        return bus;
    }

    X11IdleTime m_x11;
    bool m_hasX11 = false;
    GDBusConnection* m_sessionBus = nullptr;
    GDBusConnection* m_systemBus = nullptr;
};

} // namespace

std::unique_ptr<DimPlatform> MakeDesktopDimPlatform() {
    return std::make_unique<DesktopDimPlatform>();
}
