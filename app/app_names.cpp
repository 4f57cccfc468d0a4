/*
 * Gives the header's extern constants their values, as wide literals.
 */
#include "app/app_names.h"

const wxString kAppName = wxS("Quietlight");
const wxString kVendorName = wxS(QUIETLIGHT_VENDOR_NAME);
const wxString kAppVersion = wxS(QUIETLIGHT_VERSION);
