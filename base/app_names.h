#pragma once
// Names that identify the program: its own name, the vendor's (fixed at build time), the
// version, and the maker's details that the about box shows.

#include <wx/string.h>

// The product name: application name, title, configuration folder and file base name.
extern const wxString kAppName;
// The vendor name: a folder of the configuration paths. Set by the QUIETLIGHT_VENDOR build setting.
extern const wxString kVendorName;
// The program's version as shown and as compared with released versions ("1.0.0 Beta"); set
// by the QUIETLIGHT_VERSION build setting, in base/app_version.cpp.
extern const wxString kAppVersion;

// The maker's copyright line (in English and UTF-8; shown through the translation catalogs),
// web site (an https: address) and the site's host name as the link text.
extern const char* const kAppCopyright;
extern const wxString kAppWebSite;
extern const wxString kAppWebSiteLabel;
// The developer's name, in English; shown through the translation catalogs.
extern const char* const kAppDeveloper;
