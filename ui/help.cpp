#include "ui/help.h"

bool helpBookReady = false;

// No help book is installed yet: nothing to load, nothing to show.
void LoadHelpBook(int /*lang*/) {}

bool ShowHelp() { return false; }
