#pragma once
// One alarm of the X server's SYNC extension on its IDLETIME system counter, on the toolkit's
// connection: the server itself tells when the idle time crosses a value, so nothing here has to
// ask it over and over. The alarm neither grabs nor selects input, so every program still gets
// all of it undelayed. Its event arrives on the toolkit's own connection and is taken out by an
// event filter. The input wake-up and the idle alarm of X11 sessions are each one of these.

#include <cstdint>
#include <functional>
#include <gdk/gdk.h>

typedef struct _XDisplay Display;

class X11IdleCounterAlarm {
public:
    enum class Crossing {
        FallsBelow,  // the idle time drops below the value: input
        Reaches,     // the idle time grows to the value: that long without input
    };

    // Finds the counter on the toolkit's X display, if it has one.
    X11IdleCounterAlarm();
    ~X11IdleCounterAlarm();
    X11IdleCounterAlarm(const X11IdleCounterAlarm&) = delete;
    X11IdleCounterAlarm& operator=(const X11IdleCounterAlarm&) = delete;

    // Calls `onCross` from the event loop each time the idle time crosses `valueMs` that way,
    // until armed again or disarmed. False where there is no counter or the server refused.
    bool Arm(Crossing crossing, std::uint32_t valueMs, std::function<void()> onCross);
    void Disarm();

private:
    static GdkFilterReturn Filter(GdkXEvent* xevent, GdkEvent* event, gpointer data);

    GdkDisplay* m_gdkDisplay = nullptr;
    Display* m_display = nullptr;
    int m_eventBase = 0;
    unsigned long m_idleCounter = 0;  // XSyncCounter
    unsigned long m_alarm = 0;        // XSyncAlarm, None when there is none
    bool m_filterAdded = false;
    std::function<void()> m_onCross;
};
