#pragma once
// Start at log-on through the XDG autostart folder: the entry is the file "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).

#include <wx/string.h>

wxString AutostartFolder();
wxString AutostartEntryPath(const wxString& name);

// True when the entry file exists, whatever it holds. Reads only.
bool IsAutoStartEnabled(const wxString& name);

// The program an autostart entry should name for the running `executable`. An installer places
// each version in <prefix>/lib/quietlight/versions/<version>/bin/ and leads <prefix>/bin/quietlight
// to the current one; an update removes old version folders but never that link, so for an
// executable inside such a folder the link is named, when it exists. Otherwise `executable`.
wxString AutostartProgram(const wxString& executable);

// Enabling writes (or replaces) an entry that runs `executable`, creating the folder (0700) when
// missing; the file is replaced whole, never left half written. The entry is then read back as
// the desktop reads it: one that would not start `executable` is removed again. True only for an
// entry that works; every failure is reported in the toolkit's error log.
// Disabling deletes only that entry and returns true (a failed removal is logged by the toolkit).
bool SetAutoStart(const wxString& name, const wxString& executable, bool enable);
