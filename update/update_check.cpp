#include "update/update_check.h"

// No update site is configured yet: there is never anything to do.
int CheckForUpdate(int /*atStartup*/) { return 0; }
