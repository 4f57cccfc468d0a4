#pragma once
// Names that identify the program: its own name, the vendor's (fixed at build time) and the version.

#include <wx/string.h>

// The product name: application name, title, configuration folder and file base name.
extern const wxString kAppName;
// The vendor name: a folder of the configuration paths. Set by the QUIETLIGHT_VENDOR build setting.
extern const wxString kVendorName;
// The program's version, "major.minor.patch".
extern const wxString kAppVersion;
