#pragma once
// Where updates come from and how they are trusted. Fixed when the program is built (the
// QUIETLIGHT_UPDATE_URL, QUIETLIGHT_CA_BUNDLE, QUIETLIGHT_UPDATE_PUBKEY and QUIETLIGHT_PACKAGED
// build settings);
// nothing at run time can change them.

// The update site's base URL: an HTTPS URL ending in "/".
const char* UpdateBaseUrl();
// A file of trusted certificate authorities to use instead of the system's store; empty for
// the system's store.
const char* UpdateCaBundle();
// The maker's Ed25519 public key, base64 of its 32 raw bytes; empty when the build has none
// (no installer can then be verified, so none is started).
const char* UpdatePublicKey();
// True in a build for a system package: its updates come through the system's package
// manager, so a newer version is only offered (notes, web page), never downloaded or installed.
bool UpdatesFromPackageManager();
