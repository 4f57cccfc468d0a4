#pragma once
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

// While one exists, the session-end handler leaves the signals for later (DeferSessionEnd):
// work that must clean up first (a transfer and its partial file) gets to its end, which it
// makes quick by watching SessionEndSignalled. When the last one ends, the signals deferred
// meanwhile are sent again, for the handler to act on. GUI thread only.
class SessionEndDeferred {
public:
    SessionEndDeferred();
    ~SessionEndDeferred();
    SessionEndDeferred(const SessionEndDeferred&) = delete;
    SessionEndDeferred& operator=(const SessionEndDeferred&) = delete;
};

// For the session-end handler: true, with `signal` kept for later, while a SessionEndDeferred
// exists; false when the handler should act now.
bool DeferSessionEnd(int signal);
