#pragma once

#include <csignal>
// Session-end signals (SIGTERM, SIGHUP, SIGINT) outside the toolkit's event loop: those that
// arrive while the program is still starting, before the toolkit can take them (opening the
// display alone takes a good part of a second on a busy machine), and those that arrive while
// the event loop is held up by work that must stop for them (a transfer).

// Catches the signals from now on and only records them: until then their default action
// would kill the process on the spot.
void CatchEarlySessionEnd();

// Sends the signals recorded so far to the process again, for the handlers installed since, and
// forgets them.
void ReplayEarlySessionEnd();

// From now on each signal is also noted here before it goes on to the handler installed
// before this call (the toolkit's). Call it once the toolkit's handlers are in place.
void NoteSessionEndSignals();

// Whether a signal was noted since NoteSessionEndSignals. Safe to ask at any time.
bool SessionEndSignalled();

// Holds the signals back for its lifetime (they are delivered when it ends), so that a stretch
// of work that lets the event loop run (a progress dialog's redraw) cannot be ended by them
// half-way.
class SessionEndSignalsHeld {
public:
    SessionEndSignalsHeld();
    ~SessionEndSignalsHeld();
    SessionEndSignalsHeld(const SessionEndSignalsHeld&) = delete;
    SessionEndSignalsHeld& operator=(const SessionEndSignalsHeld&) = delete;

private:
    sigset_t m_previous;
};
