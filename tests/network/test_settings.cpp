// The update settings of the network tests: their own authority, made at test time.
#include "test_server.h"
#include "update/update_settings.h"

const char* UpdateBaseUrl() { return "https://localhost:1/"; }
const char* UpdateCaBundle() { return testCaBundle.c_str(); }
const char* UpdatePublicKey() { return ""; }
