#pragma once
// Telling the user something once, without a window: a line on stderr and a desktop
// notification over org.freedesktop.Notifications. Only a notification service that is already
// running is asked (none is started for this), and nothing waits for its answer.

#include <functional>
#include <gio/gio.h>
#include <string>
#include <wx/string.h>
#include <wx/timer.h>

#include "base/dbus_call.h"

// Nothing without a bus.
void SendDesktopNotification(GDBusConnection* sessionBus, const std::string& text);

// A notice told once, `delayMs` after it is made, when `due()` (asked then) says it still has
// to be: `text()`, in the language in force then, on stderr and as a notification.
class DelayedNotice {
public:
    DelayedNotice(int delayMs, std::function<bool()> due, std::function<wxString()> text);
    DelayedNotice(const DelayedNotice&) = delete;
    DelayedNotice& operator=(const DelayedNotice&) = delete;

private:
    void OnCheck(wxTimerEvent& event);

    std::function<bool()> m_due;
    std::function<wxString()> m_text;
    wxTimer m_timer;
    AsyncBus m_sessionBus{G_BUS_TYPE_SESSION};
};
