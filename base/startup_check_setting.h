#pragma once
// The start-up check's setting ("Don't ask again") as it is in the settings file now: the update
// program writes it there at once, and the resident program takes it from there, so that its
// own later saves do not put back the value it read at start-up.

#include "base/config_paths.h"

// Sets the start-up check off in the per-user file, every other entry kept as the file holds it
// now. False, with a line on stderr, when the file could not be written (or must not be, being
// unreadable).
bool TurnOffStartupCheck(const ConfigPaths& paths);

// Reads the start-up check's setting from the files as they are now into `check`; false, with
// `check` left alone, when the per-user file could not be read.
bool ReadStartupCheck(const ConfigPaths& paths, bool& check);
