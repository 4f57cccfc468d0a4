#pragma once
// The update check. Results: negative = failure already reported, 0 = nothing to do,
// 1 = an installer was started and the program must end.

int CheckForUpdate(int atStartup);
