#include "update/update_settings.h"

// The values come from the build: each program built from these sources (the shipped one, a
// test build) compiles this file with its own settings.
#ifndef QUIETLIGHT_UPDATE_URL
#error "QUIETLIGHT_UPDATE_URL must be defined by the build"
#endif
#ifndef QUIETLIGHT_CA_BUNDLE
#define QUIETLIGHT_CA_BUNDLE ""
#endif
#ifndef QUIETLIGHT_UPDATE_PUBKEY
#define QUIETLIGHT_UPDATE_PUBKEY ""
#endif
#ifndef QUIETLIGHT_PACKAGED
#define QUIETLIGHT_PACKAGED 0
#endif

const char* UpdateBaseUrl() { return QUIETLIGHT_UPDATE_URL; }
const char* UpdateCaBundle() { return QUIETLIGHT_CA_BUNDLE; }
const char* UpdatePublicKey() { return QUIETLIGHT_UPDATE_PUBKEY; }
bool UpdatesFromPackageManager() { return QUIETLIGHT_PACKAGED != 0; }
