#pragma once
// Starting the downloaded installer as a process of its own.

#include <wx/string.h>

// Starts the program at `path` (blanks allowed) with no arguments, in a session of its own so
// that it outlives this program, with none of this program's open files. True only when the
// program really started: a file that cannot be run gives false.
bool LaunchInstaller(const wxString& path);
