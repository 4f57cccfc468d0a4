#include "base/app_names.h"

// The version comes from the build (the QUIETLIGHT_VERSION setting) and is compiled into this
// file alone, so that a new version rebuilds nothing else.
#ifndef QUIETLIGHT_VERSION
#error "QUIETLIGHT_VERSION must be defined by the build"
#endif

const wxString kAppVersion = wxS(QUIETLIGHT_VERSION);
