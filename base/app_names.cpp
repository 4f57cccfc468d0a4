/*
 * Holds the fixed strings that identify the program, two of them kept in English until shown.
 */
#include "base/app_names.h"

#include <wx/intl.h>

const wxString kAppName = wxS("Quietlight");
const wxString kVendorName = wxS(QUIETLIGHT_VENDOR_NAME);

const char* const kAppCopyright = wxTRANSLATE("Copyright \xC2\xA9 2026 The Quietlight Project");
const wxString kAppWebSite = wxS("https://www.quietlight.org/");
const wxString kAppWebSiteLabel = wxS("www.quietlight.org");
const char* const kAppDeveloper = wxTRANSLATE("The Quietlight Project");
