#pragma once
// The session's backends, chosen once: the display the toolkit opens is settled before it opens
// one, the overlay and idle source once it has.

#include <wx/string.h>

#include "dimmer/session_backend.h"

// Before the toolkit opens its display: reads the session and tells the toolkit which kind of
// display to open.
SessionFacts PrepareToolkitDisplay();

// Once the toolkit's display is open: the choice, named in one line on stderr.
SessionBackend ChooseDesktopBackend(const SessionFacts& facts);

// What a session whose desktop cannot be dimmed is told (in the language in force).
wxString CannotDimText();
