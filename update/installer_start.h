#pragma once
// Starting the verified installer of the version the user chose to install.

#include <wx/string.h>

#include "update/update_document.h"
#include "update/update_result.h"

// Starts the installer at `path` (LaunchInstaller) as the installer of `document`'s newest
// version: InstallerStarted, or NotStarted, reported to the user.
UpdateResult StartInstaller(const wxString& path, const UpdateDocument& document);
