#pragma once
// Without a system tray (GNOME without its tray extension, for one) the program would run with
// no way to reach it and say nothing. Some seconds after start-up, when no tray host has taken
// the icon, this tells the user once: on stderr, and as a desktop notification where a
// notification service runs.

#include <functional>
#include <wx/string.h>
#include <wx/timer.h>

#include "base/dbus_call.h"

class MissingTrayNotice {
public:
    // `trayShown` tells whether any tray shows the icon by then (true also where the notice
    // is not to be given).
    explicit MissingTrayNotice(std::function<bool()> trayShown);
    MissingTrayNotice(const MissingTrayNotice&) = delete;
    MissingTrayNotice& operator=(const MissingTrayNotice&) = delete;

private:
    void OnCheck(wxTimerEvent& event);

    std::function<bool()> m_trayShown;
    wxTimer m_timer;
    AsyncBus m_sessionBus{G_BUS_TYPE_SESSION};
};

// The text of the notice, in the language in force.
wxString MissingTrayText();
