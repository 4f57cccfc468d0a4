/*
 * Reads the monitor areas from GDK and passes the GDK screen's change signal on to a callback. The
 * signal carries no areas, so a listener calls CurrentMonitors again for the new layout.
 */
#include "dimmer/monitors.h"

#include <gdk/gdk.h>
#include <wx/display.h>

std::vector<wxRect> CurrentMonitors() {
    std::vector<wxRect> monitors;
    if (GdkDisplay* display = gdk_display_get_default()) {
        const int count = gdk_display_get_n_monitors(display);
        for (int i = 0; i < count; ++i) {
            GdkRectangle area;
            gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
            if (area.width > 0 && area.height > 0)
                monitors.emplace_back(area.x, area.y, area.width, area.height);
        }
    }
    // Keeps the result from ever being empty, with no display or only zero-sized areas.
    if (monitors.empty()) monitors.push_back(wxDisplay(0u).GetGeometry());
    return monitors;
}

MonitorWatch::MonitorWatch(std::function<void()> onChange) : m_onChange(std::move(onChange)) {
    // The screen's signal covers monitors coming and going and their geometry changing alike.
    if (GdkScreen* screen = gdk_screen_get_default()) {
        // The reference keeps the screen alive until the destructor has disconnected from it.
        m_screen = g_object_ref(screen);
        m_handler = g_signal_connect(screen, "monitors-changed",
                                     G_CALLBACK(&MonitorWatch::OnChanged), this);
    }
}

// The handler holds a bare `this`, so it must go before the object does.
MonitorWatch::~MonitorWatch() {
    if (m_screen) {
        g_signal_handler_disconnect(m_screen, m_handler);
        g_object_unref(m_screen);
    }
}

void MonitorWatch::OnChanged(void* /*screen*/, void* self) {
    static_cast<MonitorWatch*>(self)->m_onChange();
}
