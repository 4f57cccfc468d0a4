#pragma once
// One run of the update: the check, the offer of what it read, and the user's choice carried
// out, each job handed the document the check read.

#include "update/update_check_kind.h"
#include "update/update_result.h"

// `language` (as stored in the settings) chooses the release notes and the web page. Returns
// the last job's result: InstallerStarted when an installer runs, DontAskAgain when the
// start-up check must be turned off.
UpdateResult RunUpdate(UpdateCheckKind kind, int language);
