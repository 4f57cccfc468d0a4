#include "dimmer/x11/x11_idle_counter_alarm.h"

#include <cstring>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

X11IdleCounterAlarm::X11IdleCounterAlarm() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    int errorBase = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(xdisplay, &m_eventBase, &errorBase) ||
        !XSyncInitialize(xdisplay, &major, &minor))
        return;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(xdisplay, &count);
    for (int i = 0; counters && i < count; ++i)
        if (counters[i].name && std::strcmp(counters[i].name, "IDLETIME") == 0)
            m_idleCounter = counters[i].counter;
    if (counters) XSyncFreeSystemCounterList(counters);
    if (!m_idleCounter) return;
    m_gdkDisplay = display;
    m_display = xdisplay;
    gdk_window_add_filter(nullptr, &X11IdleCounterAlarm::Filter, this);
    m_filterAdded = true;
}

X11IdleCounterAlarm::~X11IdleCounterAlarm() {
    Disarm();
    if (m_filterAdded) gdk_window_remove_filter(nullptr, &X11IdleCounterAlarm::Filter, this);
}

bool X11IdleCounterAlarm::Arm(Crossing crossing, std::uint32_t valueMs,
                              std::function<void()> onCross) {
    if (!m_idleCounter) return false;
    XSyncAlarmAttributes attrs;
    std::memset(&attrs, 0, sizeof attrs);
    attrs.trigger.counter = m_idleCounter;
    attrs.trigger.value_type = XSyncAbsolute;
    XSyncIntToValue(&attrs.trigger.wait_value, static_cast<int>(valueMs));
    // A transition (not a comparison) with no delta: the alarm stays active after it fires and
    // fires again at the next crossing.
    attrs.trigger.test_type =
        crossing == Crossing::FallsBelow ? XSyncNegativeTransition : XSyncPositiveTransition;
    XSyncIntToValue(&attrs.delta, 0);
    attrs.events = True;
    const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue |
                               XSyncCATestType | XSyncCADelta | XSyncCAEvents;
    // A failure (the server lost the counter) is trapped rather than ending the program in the
    // toolkit's error handler.
    gdk_x11_display_error_trap_push(m_gdkDisplay);
    if (m_alarm != None)
        XSyncChangeAlarm(m_display, m_alarm, mask, &attrs);
    else
        m_alarm = XSyncCreateAlarm(m_display, mask, &attrs);
    XFlush(m_display);
    const bool failed = gdk_x11_display_error_trap_pop(m_gdkDisplay) != 0;
    if (failed || m_alarm == None) {
        m_alarm = None;
        m_onCross = nullptr;
        return false;
    }
    m_onCross = std::move(onCross);
    return true;
}

void X11IdleCounterAlarm::Disarm() {
    m_onCross = nullptr;
    if (m_alarm == None) return;
    gdk_x11_display_error_trap_push(m_gdkDisplay);
    XSyncDestroyAlarm(m_display, m_alarm);
    XFlush(m_display);
    gdk_x11_display_error_trap_pop_ignored(m_gdkDisplay);
    m_alarm = None;
}

GdkFilterReturn X11IdleCounterAlarm::Filter(GdkXEvent* xevent, GdkEvent* /*event*/,
                                            gpointer data) {
    auto* self = static_cast<X11IdleCounterAlarm*>(data);
    auto* ev = static_cast<XEvent*>(xevent);
    if (ev->type != self->m_eventBase + XSyncAlarmNotify) return GDK_FILTER_CONTINUE;
    const auto* alarmEvent = reinterpret_cast<XSyncAlarmNotifyEvent*>(ev);
    if (self->m_alarm == None || alarmEvent->alarm != self->m_alarm) return GDK_FILTER_CONTINUE;
    // A copy: the callback may arm again or disarm.
    std::function<void()> onCross = self->m_onCross;
    if (onCross) onCross();
    return GDK_FILTER_REMOVE;
}
