#pragma once
// Whether some program holds the display on, as the desktop reports it. Each query returns
// false when that desktop service does not answer, and otherwise sets `inhibited`.

#include <gio/gio.h>

// GNOME session manager: IsInhibited with the idle flag (8).
bool QueryGnomeIdleInhibited(GDBusConnection* sessionBus, bool& inhibited);
// KDE power management: HasInhibition with ChangeScreenSettings (4).
bool QueryKdeScreenInhibited(GDBusConnection* sessionBus, bool& inhibited);
// systemd-logind: BlockInhibited lists "idle".
bool QueryLogindIdleInhibited(GDBusConnection* systemBus, bool& inhibited);

// True when `list`, colon-separated, holds the word `what`.
bool ColonListContains(const char* list, const char* what);
