#pragma once
// Session-end signals that arrive while the program is still starting, before the toolkit can
// take them (opening the display alone takes a good part of a second on a busy machine).

// Catches SIGTERM, SIGHUP and SIGINT from now on and only records them: until then their
// default action would kill the process on the spot.
void CatchEarlySessionEnd();

// Sends the signals recorded so far to the process again, for the handlers installed since, and
// forgets them.
void ReplayEarlySessionEnd();
