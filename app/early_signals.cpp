#include "app/early_signals.h"

#include <csignal>

namespace {

// A bit per signal; written only from the signal handler, read after it is replaced.
volatile std::sig_atomic_t caught = 0;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void Record(int signal) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == signal) caught = caught | (1 << i);
}

} // namespace

void CatchEarlySessionEnd() {
    struct sigaction action = {};
    action.sa_handler = Record;
    // One signal at a time: each handler updates the same record.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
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
