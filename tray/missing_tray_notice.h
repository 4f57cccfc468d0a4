#pragma once
// Without a system tray (GNOME without its tray extension, for one) the program would run with
// no way to reach it and say nothing. Some seconds after start-up, when no tray host has taken
// the icon, this tells the user once: on stderr, and as a desktop notification where a
// notification service runs.

#include <wx/string.h>
#include <wx/timer.h>

#include "dimmer/dbus_call.h"

class MissingTrayNotice {
public:
    MissingTrayNotice();
    MissingTrayNotice(const MissingTrayNotice&) = delete;
    MissingTrayNotice& operator=(const MissingTrayNotice&) = delete;

private:
    void OnCheck(wxTimerEvent& event);

    wxTimer m_timer;
    AsyncBus m_sessionBus{G_BUS_TYPE_SESSION};
};

// The text of the notice, in the language in force.
wxString MissingTrayText();
