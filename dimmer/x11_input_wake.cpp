// Input wake-up from the X server's SYNC extension: an alarm on the IDLETIME system counter
// fires when the idle time falls back below 1 ms, that is at the next keyboard or mouse input of
// any device. The alarm neither grabs nor selects input, so every program still gets all of it
// undelayed. Its event arrives on the toolkit's own connection and is taken out by an event
// filter.

#include <cstring>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include "dimmer/input_wake.h"

namespace {

class X11InputWake : public InputWake {
public:
    X11InputWake() { Open(); }
    ~X11InputWake() override {
        Disarm();
        if (m_filterAdded) gdk_window_remove_filter(nullptr, &X11InputWake::Filter, this);
    }
    X11InputWake(const X11InputWake&) = delete;
    X11InputWake& operator=(const X11InputWake&) = delete;

    bool Arm(std::function<void()> onInput) override {
        if (!m_idleCounter) return false;
        XSyncAlarmAttributes attrs;
        std::memset(&attrs, 0, sizeof attrs);
        attrs.trigger.counter = m_idleCounter;
        attrs.trigger.value_type = XSyncAbsolute;
        XSyncIntToValue(&attrs.trigger.wait_value, 1);
        attrs.trigger.test_type = XSyncNegativeTransition;
        XSyncIntToValue(&attrs.delta, 0);
        attrs.events = True;
        const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue |
                                   XSyncCATestType | XSyncCADelta | XSyncCAEvents;
        // A spent alarm is made active again by changing it; a failure (the server lost the
        // counter) is trapped rather than ending the program in the toolkit's error handler.
        gdk_x11_display_error_trap_push(m_gdkDisplay);
        if (m_alarm != None)
            XSyncChangeAlarm(m_display, m_alarm, mask, &attrs);
        else
            m_alarm = XSyncCreateAlarm(m_display, mask, &attrs);
        XFlush(m_display);
        const bool failed = gdk_x11_display_error_trap_pop(m_gdkDisplay) != 0;
        if (failed || m_alarm == None) {
            m_alarm = None;
            m_onInput = nullptr;
            return false;
        }
        m_onInput = std::move(onInput);
        return true;
    }

    void Disarm() override {
        m_onInput = nullptr;
        if (m_alarm == None) return;
        gdk_x11_display_error_trap_push(m_gdkDisplay);
        XSyncDestroyAlarm(m_display, m_alarm);
        XFlush(m_display);
        gdk_x11_display_error_trap_pop_ignored(m_gdkDisplay);
        m_alarm = None;
    }

private:
    void Open() {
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
        gdk_window_add_filter(nullptr, &X11InputWake::Filter, this);
        m_filterAdded = true;
    }

    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* /*event*/, gpointer data) {
        auto* self = static_cast<X11InputWake*>(data);
        auto* ev = static_cast<XEvent*>(xevent);
        if (ev->type != self->m_eventBase + XSyncAlarmNotify) return GDK_FILTER_CONTINUE;
        const auto* alarmEvent = reinterpret_cast<XSyncAlarmNotifyEvent*>(ev);
        if (self->m_alarm == None || alarmEvent->alarm != self->m_alarm) return GDK_FILTER_CONTINUE;
        // Spent: one call per arming, and the callback may arm again.
        std::function<void()> onInput = std::move(self->m_onInput);
        self->m_onInput = nullptr;
        if (onInput) onInput();
        return GDK_FILTER_REMOVE;
    }

    GdkDisplay* m_gdkDisplay = nullptr;
    Display* m_display = nullptr;
    int m_eventBase = 0;
    XSyncCounter m_idleCounter = 0;
    XSyncAlarm m_alarm = None;
    bool m_filterAdded = false;
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<InputWake> MakeX11InputWake() { return std::make_unique<X11InputWake>(); }
