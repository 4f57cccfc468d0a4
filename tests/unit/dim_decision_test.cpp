#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dimmer/dim_decision.h"
#include "base/settings.h"
#include "dimmer/dimmer.h"

namespace {

// Made-up times, and a record of how often the inhibitors were asked.
class FakePlatform : public DimPlatform {
public:
    std::uint32_t now = 0;
    std::uint32_t idle = 0;
    bool idleKnown = true;  // false: no idle source on this desktop
    DisplayHold hold = DisplayHold::Free;
    int inhibitorQueries = 0;
    int idleQueries = 0;

    std::uint32_t GetTickCount() override { return now; }
    std::optional<std::uint32_t> GetIdleTime() override {
        ++idleQueries;
        if (!idleKnown) return std::nullopt;
        return idle;
    }
    DisplayHold GetDisplayHold() override {
        ++inhibitorQueries;
        return hold;
    }
};

DimWatchState Undimmed(std::uint32_t delayMs, bool idleAlarm = true) {
    DimWatchState state;
    state.delayMs = delayMs;
    state.idleAlarm = idleAlarm;
    state.inputWake = true;
    return state;
}

DimWatchState Dimmed(std::uint32_t dimStart, std::uint32_t graceMs = 0) {
    DimWatchState state;
    state.dimmed = true;
    state.dimStart = dimStart;
    state.inputGraceMs = graceMs;
    state.idleAlarm = true;
    state.inputWake = true;
    return state;
}

} // namespace

// Lit: what happens when the decision runs, and what is to call it next. With an alarm nothing
// is timed while the screen is lit and nobody holds it; without one, a single timer for the
// earliest moment the delay can pass.
TEST(DimDecision, LitDimsAtTheDelayAndOtherwiseWaitsForWhatCallsNext) {
    const auto Free = DisplayHold::Free, Asked = DisplayHold::HeldAsked, Told = DisplayHold::HeldTold;
    struct Case {
        bool idleAlarm, inputWake;
        std::uint32_t idle;
        DisplayHold hold;
        DimAction expected;
        int inhibitorQueries;
        std::uint32_t askAgainMs;
    } cases[] = {
        {true, true, 0, Free, DimAction::Stay, 0, 0},
        {true, true, 9999, Free, DimAction::Stay, 0, 0},
        {true, true, 10000, Free, DimAction::Dim, 1, 0},
        {true, true, 10001, Free, DimAction::Dim, 1, 0},
        {true, false, 10000, Free, DimAction::Dim, 1, kAskAgainMs},  // dimmed without input wake
        // Held by a service that can only be asked: asked again soon, alarm or not.
        {true, true, 10000, Asked, DimAction::Stay, 1, kAskAgainMs},
        {false, true, 4294967295u, Asked, DimAction::Stay, 1, kAskAgainMs},
        // Held through this program's own service, which tells its release: nothing timed.
        {true, true, 10000, Told, DimAction::Stay, 1, 0},
        {false, true, 20000, Told, DimAction::Stay, 1, 0},
        // No alarm: one timer to the earliest moment the delay can pass.
        {false, true, 0, Free, DimAction::Stay, 0, 10000},
        {false, true, 3500, Free, DimAction::Stay, 0, 6500},
        {false, true, 9999, Free, DimAction::Stay, 0, 1},
        {false, true, 10000, Free, DimAction::Dim, 1, 0},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.now = 123456;
        platform.idle = c.idle;
        platform.hold = c.hold;
        DimWatchState state = Undimmed(10000, c.idleAlarm);
        state.inputWake = c.inputWake;
        const DimDecision result = DecideDimming(state, platform);
        const std::string where = "alarm " + std::to_string(c.idleAlarm) + " idle " +
                                  std::to_string(c.idle) + " hold " +
                                  std::to_string(static_cast<int>(c.hold));
        EXPECT_EQ(result.action, c.expected) << where;
        EXPECT_EQ(platform.inhibitorQueries, c.inhibitorQueries) << where;
        EXPECT_EQ(result.askAgainMs, c.askAgainMs) << where;
        if (result.action == DimAction::Dim) {
            EXPECT_EQ(result.now, 123456u);
        }
    }
}

TEST(DimDecision, UndimsOnlyForInputNewerThanTheDimming) {
    struct Case {
        std::uint32_t dimStart, now, idle;
        DimAction expected;
    } cases[] = {
        {5000, 8000, 2999, DimAction::Undim},   // a millisecond after it dimmed
        // In the very millisecond of the dimming, or the second before it, when the idle time
        // read for it had reached the delay: after that reading, by the other clock.
        {5000, 8000, 3000, DimAction::Undim},
        {5000, 5000, 0, DimAction::Undim},
        {5000, 8000, 3999, DimAction::Undim},
        {5000, 8000, 4000, DimAction::Stay},    // a second before: before the dimming
        {5000, 8000, 60000, DimAction::Stay},   // no input since long before
        // The clock wraps from 4294967295 to 0 while dimmed: 396 ms have passed.
        {4294967000u, 100, 1396, DimAction::Stay},
        {4294967000u, 100, 1395, DimAction::Undim},
        {4294967000u, 100, 20000, DimAction::Stay},
        {4294967295u, 0, 1001, DimAction::Stay},
        {4294967295u, 0, 1000, DimAction::Undim},
    };
    for (const Case& c : cases) {
        for (const bool wake : {true, false}) {
            FakePlatform platform;
            platform.now = c.now;
            platform.idle = c.idle;
            platform.hold = DisplayHold::HeldAsked;  // never consulted while dimmed
            DimWatchState state = Dimmed(c.dimStart);
            state.delayMs = 10000;
            state.inputWake = wake;
            state.idleAlarm = false;
            const DimDecision result = DecideDimming(state, platform);
            EXPECT_EQ(result.action, c.expected) << c.dimStart << " " << c.now << " " << c.idle;
            EXPECT_EQ(platform.inhibitorQueries, 0);
            // Still dimmed: the input wake-up calls, or else the decision asks again soon. Lit
            // again: (without an alarm) a timer to the next possible dimming.
            const std::uint32_t wait = result.action == DimAction::Undim ? 10000 - c.idle
                                       : wake                            ? 0
                                                                         : kAskAgainMs;
            EXPECT_EQ(result.askAgainMs, wait) << c.dimStart << " " << c.now << " " << wake;
        }
    }
}

TEST(DimDecision, InputRightAfterDimNowBelongsToTheCommand) {
    struct Case {
        std::uint32_t dimStart, now, idle, grace;
        DimAction expected;
    } cases[] = {
        {1000, 1050, 0, 400, DimAction::Stay},      // key release 50 ms after "Dim Now"
        {1000, 2000, 700, 400, DimAction::Stay},    // input at +300 ms
        {1000, 2000, 600, 400, DimAction::Stay},    // input at exactly +400 ms
        {1000, 2000, 599, 400, DimAction::Undim},   // input at +401 ms
        {1000, 2000, 700, 0, DimAction::Undim},     // after automatic dimming any input counts
        {1000, 1050, 0, 0, DimAction::Undim},
        // The grace period across the clock's wrap: 1301 ms have passed.
        {4294967195u, 1200, 901, 400, DimAction::Stay},
        {4294967195u, 1200, 900, 400, DimAction::Undim},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.now = c.now;
        platform.idle = c.idle;
        const DimDecision result = DecideDimming(Dimmed(c.dimStart, c.grace), platform);
        EXPECT_EQ(result.action, c.expected) << c.dimStart << " " << c.now << " " << c.idle;
    }
}

// A made-up stretch of input across the clock's wrap, with the decision run only when it is
// called: at each input while dimmed (the input wake-up) and when its one timer runs out (no idle
// alarm). It dims exactly at the delay after the last input, never before, and the program wakes
// a few times per dimming, not once a second.
TEST(DimDecision, WithoutAnAlarmTheTimerDimsExactlyAtTheDelayWithFewWakeUps) {
    const std::uint32_t delayMs = 10000;
    // Input moments, in ms from the start; the clock starts 30 s before its wrap.
    const std::uint64_t inputs[] = {0, 4300, 4700, 16020, 16500, 17100, 40000, 40999, 41001,
                                    70000, 95500, 96200, 120000};
    const std::uint32_t clockStart = 4294967295u - 30000u;
    FakePlatform platform;
    DimWatchState state = Undimmed(delayMs, false);
    std::vector<std::uint64_t> dimmedAt, undimmedAt;
    int wakeUps = 0;
    std::uint64_t t = 0;
    std::uint64_t nextTimer = t;  // the first decision runs at the start
    std::size_t nextInput = 1;    // inputs[0] is at the start itself
    while (t < 150000) {
        // What calls next: the timer, or (while dimmed) the next input.
        std::uint64_t next = nextTimer;
        const bool inputFirst = nextInput < std::size(inputs) && inputs[nextInput] <= next;
        if (inputFirst) next = inputs[nextInput];
        if (inputFirst) ++nextInput;
        if (inputFirst && !state.dimmed) continue;  // lit: input wakes nothing
        t = next;
        std::uint64_t lastInput = 0;
        for (std::uint64_t input : inputs)
            if (input <= t) lastInput = input;
        platform.now = static_cast<std::uint32_t>(clockStart + t);
        platform.idle = static_cast<std::uint32_t>(t - lastInput);
        ++wakeUps;
        const DimDecision result = DecideDimming(state, platform);
        if (result.action == DimAction::Dim) {
            state.dimmed = true;
            state.dimStart = result.now;
            dimmedAt.push_back(t);
        } else if (result.action == DimAction::Undim) {
            state.dimmed = false;
            undimmedAt.push_back(t);
        }
        nextTimer = result.askAgainMs ? t + result.askAgainMs : UINT64_MAX;
        if (nextTimer == UINT64_MAX && nextInput == std::size(inputs)) break;
    }
    // A delay after the last input of each lit stretch; at the first input of each dimmed one.
    EXPECT_EQ(dimmedAt, (std::vector<std::uint64_t>{14700, 27100, 51001, 80000, 106200, 130000}));
    EXPECT_EQ(undimmedAt, (std::vector<std::uint64_t>{16020, 40000, 70000, 95500, 120000}));
    EXPECT_LE(wakeUps, 25) << "the decision ran " << wakeUps << " times";
}

// With no idle source an idle time is neither 0 (which undims at once) nor endless (which dims).
TEST(DimDecision, AnUnknownIdleTimeNeitherDimsNorUndims) {
    struct Case {
        bool dimmed, idleAlarm;
        std::uint32_t dimStart, now;
        std::uint32_t askAgainMs;
    } cases[] = {
        // Lit: the alarm calls when the delay passes; without one, asked again after a delay.
        {false, true, 0, 5000, 0},
        {false, false, 0, 4294967295u, 10000},
        {true, true, 1000, 1500, 0},      // just after "Dim Now": the input wake-up calls
        {true, true, 1000, 3000, 0},
        {true, true, 1000, 90000000, 0},  // a day later
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.idleKnown = false;
        platform.now = c.now;
        DimWatchState state = c.dimmed ? Dimmed(c.dimStart, 400) : Undimmed(10000, c.idleAlarm);
        const DimDecision result = DecideDimming(state, platform);
        EXPECT_EQ(result.action, DimAction::Stay) << c.dimmed << " " << c.now;
        EXPECT_FALSE(result.idleKnown);
        EXPECT_EQ(result.askAgainMs, c.askAgainMs) << c.dimmed << " " << c.now;
        EXPECT_EQ(platform.inhibitorQueries, 0);
    }
    // A source that comes back is used at the next decision.
    FakePlatform platform;
    platform.idleKnown = false;
    DecideDimming(Undimmed(10000), platform);
    platform.idleKnown = true;
    platform.idle = 10000;
    platform.now = 1000;
    const DimDecision result = DecideDimming(Undimmed(10000), platform);
    EXPECT_EQ(result.action, DimAction::Dim);
    EXPECT_TRUE(result.idleKnown);
}

TEST(DimDecision, StoredDelayOpacityAndFadeOutsideTheirRangesFallBackToDefaults) {
    struct Case {
        int delay, opacity, fade, expectedDelay, expectedOpacity, expectedFade;
    } cases[] = {
        {10, 100, 0, 10, 100, 0},          {3600, 255, 10000, 3600, 255, 10000},
        {9, 99, -1, 600, 200, 2000},       {3601, 256, 10001, 600, 200, 2000},
        {-1, 0, 2000, 600, 200, 2000},     {600, 200, 1, 600, 200, 1},
        {2147483647, -2147483647 - 1, -2147483647 - 1, 600, 200, 2000},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.delaySeconds = c.delay;
        settings.opacity = c.opacity;
        settings.fadeMs = c.fade;
        settings.KeepInRange();
        EXPECT_EQ(settings.delaySeconds, c.expectedDelay) << c.delay;
        EXPECT_EQ(settings.opacity, c.expectedOpacity) << c.opacity;
        EXPECT_EQ(settings.fadeMs, c.expectedFade) << c.fade;
    }
}
