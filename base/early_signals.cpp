#include "base/early_signals.h"

#include <csignal>

namespace {

// A bit per signal; written only from the signal handler, read after it is replaced.
volatile std::sig_atomic_t caught = 0;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Set by NoteAndPass; the handlers it passes each signal on to.
volatile std::sig_atomic_t noted = 0;
struct sigaction passedTo[3];

// SessionEndDeferred scopes open, and the signals deferred meanwhile (a bit each); GUI thread.
int deferring = 0;
int deferred = 0;

sigset_t SessionEndSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

void NoteAndPass(int signal) {
    noted = 1;
    for (int i = 0; i < 3; ++i) {
        if (kSignals[i] != signal) continue;
        const struct sigaction& next = passedTo[i];
        if (next.sa_handler == SIG_IGN) return;
        if (next.sa_handler == SIG_DFL) {
            // Nobody took it: the default action, as if this handler were not there.
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            return;
        }
        if (next.sa_flags & SA_SIGINFO) return;  // not a handler this program installs
        next.sa_handler(signal);
    }
}

void Record(int signal) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) caught = caught | (1 << i);
}

} // namespace

void CatchEarlySessionEnd() {
    struct sigaction action = {};
    action.sa_handler = Record;
    // One signal at a time: each handler updates the same record.
    action.sa_mask = SessionEndSet();
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

void ReplayEarlySessionEnd() {
    // The recording handler has been replaced by now: nothing else writes the record.
    const int pending = caught;
    caught = 0;
    for (int i = 0; i < 3; ++i)
        if (pending & (1 << i)) std::raise(kSignals[i]);
}

void NoteSessionEndSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteAndPass;
    action.sa_mask = SessionEndSet();
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        struct sigaction previous;
        if (sigaction(kSignals[i], nullptr, &previous) != 0) continue;
        // Twice would pass each signal to itself.
        if (previous.sa_handler == NoteAndPass) continue;
        passedTo[i] = previous;
        sigaction(kSignals[i], &action, nullptr);
    }
}

bool SessionEndSignalled() { return noted != 0; }

SessionEndDeferred::SessionEndDeferred() { ++deferring; }

SessionEndDeferred::~SessionEndDeferred() {
    if (--deferring > 0 || deferred == 0) return;
    const int pending = deferred;
    deferred = 0;
    for (int i = 0; i < 3; ++i)
        if (pending & (1 << i)) std::raise(kSignals[i]);
}

bool DeferSessionEnd(int signal) {
    if (deferring == 0) return false;
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) deferred |= 1 << i;
    return true;
}
