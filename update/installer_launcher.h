#pragma once
// Starting the downloaded installer as a process of its own.

#include <wx/string.h>

// Starts the installer at `path` (blanks allowed), a shell script, with no arguments: run by
// /bin/sh, so that a folder mounted noexec still lets it start; in a session of its own so that
// it outlives this program, with none of this program's open files. True only when it really
// started: a missing file or one that is not a shell script gives false.
bool LaunchInstaller(const wxString& path);
