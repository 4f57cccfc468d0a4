#pragma once
// Start at log-on through the XDG autostart folder: the entry is the file "<name>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset).

#include <wx/string.h>

wxString AutostartFolder();
wxString AutostartEntryPath(const wxString& name);

// True when the entry file exists, whatever it holds. Reads only.
bool IsAutoStartEnabled(const wxString& name);

// Enabling writes (or replaces) an entry that runs `executable`, creating the folder when missing,
// and returns whether the write succeeded; the file is replaced whole, never left half written.
// Disabling deletes only that entry and returns true. False, with nothing changed, when the
// folder neither exists nor can be created.
bool SetAutoStart(const wxString& name, const wxString& executable, bool enable);
