#pragma once
// Starting the downloaded installer as a process of its own.

#include <wx/string.h>

inline constexpr char kRemoveSelfVariable[] = "QL_INSTALLER_REMOVE_SELF";

// Starts the installer at `path` (blanks allowed), a shell script, with no arguments: run by
// /bin/sh, so that a folder mounted noexec still lets it start; in a session of its own so that
// it outlives this program, with none of this program's open files. True only when it really
// started: a missing file or one that is not a shell script gives false. `offeredVersion`, the
// version the user chose to install, reaches it in the environment (kOfferedVersionVariable):
// the version it records when it refuses; kRemoveSelfVariable tells it to remove its own file
// once it ends, however it ends (nothing else can: this program ends before it).
bool LaunchInstaller(const wxString& path, const wxString& offeredVersion);
