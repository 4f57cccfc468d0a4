#pragma once
// The session's backends, chosen once and in one call: the display the toolkit opens is settled
// before it opens one, the overlay and idle source once it has. The program's entry asks this
// object, and nothing else, about the desktop it runs on.

#include <functional>
#include <wx/string.h>

#include "dimmer/desktop_backends.h"
#include "dimmer/session_backend.h"

class DesktopSession {
public:
    // Reads the session, tells the toolkit which kind of display to open (setting GDK_BACKEND
    // aside where the overlay needs another display), runs `openToolkit` (which opens it, and
    // says whether it did), puts GDK_BACKEND back for programs started from here and, once the
    // display is open, chooses the overlay and idle source. Returns what `openToolkit` did.
    bool Open(const std::function<bool()>& openToolkit);

    // The choice, named in one line on stderr by the instance that dims.
    void Announce() const;
    // Whether this desktop can be dimmed (false: its compositor offers no overlay surfaces).
    bool CanDim() const;
    // The dimmer's platform pieces for the choice.
    DesktopBackends MakeBackends() const;

private:
    SessionBackend m_backend;
};

// What a session whose desktop cannot be dimmed is told (in the language in force).
wxString CannotDimText();
