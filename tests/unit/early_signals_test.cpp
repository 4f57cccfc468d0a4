#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include "base/early_signals.h"

namespace {

std::set<int>* received = nullptr;
void Receive(int signal) { received->insert(signal); }

} // namespace

TEST(EarlySessionEnd, SignalsBeforeTheRealHandlersAreKeptAndHandedOverOnce) {
    struct sigaction saved[3];
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &saved[i]);

    CatchEarlySessionEnd();
    // These would end the test program under the default action.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    std::raise(SIGTERM);

    std::set<int> got;
    received = &got;
    for (int signal : signals) std::signal(signal, Receive);
    ReplayEarlySessionEnd();
    EXPECT_EQ(got, (std::set<int>{SIGTERM, SIGINT}));
    got.clear();
    ReplayEarlySessionEnd();
    EXPECT_TRUE(got.empty());

    for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    received = nullptr;
}

TEST(SessionEndDuringBlockingWork, EachSignalIsNotedThenHandedOnAndCanBeDeferred) {
    struct sigaction saved[3];
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &saved[i]);

    std::set<int> got;
    received = &got;
    for (int signal : signals) std::signal(signal, Receive);   // as the toolkit's handlers
    NoteSessionEndSignals();
    NoteSessionEndSignals();   // a second call must not hand a signal on to itself
    EXPECT_FALSE(SessionEndSignalled());

    std::raise(SIGHUP);
    EXPECT_TRUE(SessionEndSignalled());
    EXPECT_EQ(got, (std::set<int>{SIGHUP}));
    got.clear();
    {
        const SessionEndDeferred outer;
        {
            const SessionEndDeferred inner;
            EXPECT_TRUE(DeferSessionEnd(SIGTERM));   // as the session-end handler does
        }
        EXPECT_TRUE(got.empty());
    }
    // Sent again once the last deferral ended, for the handler to act on.
    EXPECT_EQ(got, (std::set<int>{SIGTERM}));
    EXPECT_FALSE(DeferSessionEnd(SIGINT));

    for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    received = nullptr;
}
