#pragma once
// The session's backends, chosen once: the display the toolkit opens is settled before it opens
// one, the overlay and idle source once it has.

#include <wx/string.h>

#include "dimmer/session_backend.h"

// Before the toolkit opens its display: reads the session and tells the toolkit which kind of
// display to open (setting GDK_BACKEND aside where the overlay needs another display).
SessionFacts PrepareToolkitDisplay();

// Once the toolkit's display is open: GDK_BACKEND as the user set it, for programs started here.
void RestoreToolkitBackendSetting(const SessionFacts& facts);

// Once the toolkit's display is open: the choice.
SessionBackend ChooseDesktopBackend(SessionFacts facts);

// The choice, named in one line on stderr by the instance that dims.
void AnnounceDesktopBackend(const SessionBackend& backend);

// What a session whose desktop cannot be dimmed is told (in the language in force).
wxString CannotDimText();
