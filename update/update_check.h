#pragma once
// The update check. Results: negative = failure already reported, 0 = nothing to do,
// 1 = an installer was started and the program must end.

struct Settings;

// `settings` give the display language; "don't ask again" turns their start-up check off and
// saves them.
int CheckForUpdate(int atStartup, Settings& settings);
