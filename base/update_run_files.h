#pragma once
// The files one run of the update program makes in the user's private runtime folder: each run
// has names of its own (its process id in them), so that two runs never share a download, and
// the resident program knows what to remove after a run it had to end or that crashed.

#include <string>
#include <sys/types.h>
#include <wx/string.h>

// The name of run `pid`'s copy of the site's file `siteName`: "QuietlightSetup.run" becomes
// "QuietlightSetup-1234.run".
std::string UpdateRunFileName(pid_t pid, const std::string& siteName);

// Removes what run `pid` made in `folder` (the update document and the installer); nothing
// when `folder` is empty.
void RemoveUpdateRunFiles(const wxString& folder, pid_t pid);
