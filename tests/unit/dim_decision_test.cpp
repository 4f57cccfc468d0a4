#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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
    bool canDim = true;
    int inhibitorQueries = 0;
    int idleQueries = 0;

    std::uint32_t GetTickCount() override { return now; }
    std::optional<std::uint32_t> GetIdleTime() override {
        ++idleQueries;
        if (!idleKnown) return std::nullopt;
        return idle;
    }
    bool CanDimDisplay() override {
        ++inhibitorQueries;
        return canDim;
    }
};

DimTickState Undimmed(std::uint32_t delayMs) {
    DimTickState state;
    state.delayMs = delayMs;
    return state;
}

DimTickState Dimmed(std::uint32_t dimStart, std::uint32_t graceMs = 0) {
    DimTickState state;
    state.dimmed = true;
    state.dimStart = dimStart;
    state.inputGraceMs = graceMs;
    return state;
}

} // namespace

TEST(DimDecision, DimsOnlyOnceTheDelayHasPassedAndAsksInhibitorsOnlyThen) {
    struct Case {
        std::uint32_t idle;
        bool canDim;
        DimAction expected;
        int inhibitorQueries;
    } cases[] = {
        {0, true, DimAction::Stay, 0},
        {9999, true, DimAction::Stay, 0},
        {10000, true, DimAction::Dim, 1},
        {10001, true, DimAction::Dim, 1},
        {10000, false, DimAction::Stay, 1},   // a program holds the display on
        {4294967295u, false, DimAction::Stay, 1},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.now = 123456;
        platform.idle = c.idle;
        platform.canDim = c.canDim;
        IdleEstimate estimate;
        const DimTickResult result = DecideDimTick(Undimmed(10000), estimate, platform);
        EXPECT_EQ(result.action, c.expected) << "idle " << c.idle;
        EXPECT_EQ(platform.inhibitorQueries, c.inhibitorQueries) << "idle " << c.idle;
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
        {5000, 8000, 3000, DimAction::Stay},    // last input exactly when it dimmed
        {5000, 8000, 2999, DimAction::Undim},   // one millisecond later
        {5000, 8000, 60000, DimAction::Stay},   // no input since long before
        {5000, 5000, 0, DimAction::Stay},       // same tick as the dimming
        // The clock wraps from 4294967295 to 0 while dimmed: 396 ms have passed.
        {4294967000u, 100, 396, DimAction::Stay},
        {4294967000u, 100, 395, DimAction::Undim},
        {4294967000u, 100, 20000, DimAction::Stay},
        {4294967295u, 0, 1, DimAction::Stay},
        {4294967295u, 0, 0, DimAction::Undim},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.now = c.now;
        platform.idle = c.idle;
        platform.canDim = false;  // never consulted while dimmed
        IdleEstimate estimate;
        const DimTickResult result = DecideDimTick(Dimmed(c.dimStart), estimate, platform);
        EXPECT_EQ(result.action, c.expected) << c.dimStart << " " << c.now << " " << c.idle;
        EXPECT_EQ(platform.inhibitorQueries, 0);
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
        IdleEstimate estimate;
        const DimTickResult result = DecideDimTick(Dimmed(c.dimStart, c.grace), estimate, platform);
        EXPECT_EQ(result.action, c.expected) << c.dimStart << " " << c.now << " " << c.idle;
    }
}

// Runs one-second ticks over a made-up day of input, across the clock's wrap, and checks that
// skipping idle queries while the delay cannot have passed changes no decision: each tick must do
// what a tick that asked the display server would do.
TEST(DimDecision, SkippingIdleQueriesDimsAndUndimsAtTheSameTicks) {
    const std::uint32_t delayMs = 10000;
    // Input moments, in ms from the start; the clock starts 30 s before its wrap.
    const std::uint64_t inputs[] = {0, 4300, 4700, 16020, 16500, 17100, 40000, 40999, 41001,
                                    70000, 95500, 96200, 120000};
    const std::uint32_t clockStart = 4294967295u - 30000u;
    FakePlatform platform;
    DimTickState state;
    state.delayMs = delayMs;
    IdleEstimate estimate;
    int dims = 0, undims = 0, undimmedTicks = 0, undimmedQueries = 0;
    for (std::uint64_t t = 500; t < 150000; t += 1000) {
        std::uint64_t lastInput = 0;
        for (std::uint64_t input : inputs)
            if (input <= t) lastInput = input;
        platform.now = static_cast<std::uint32_t>(clockStart + t);
        platform.idle = static_cast<std::uint32_t>(t - lastInput);

        // What a tick that always asks would do.
        DimAction expected = DimAction::Stay;
        if (state.dimmed)
            expected = platform.idle < platform.now - state.dimStart ? DimAction::Undim : DimAction::Stay;
        else if (platform.idle >= delayMs)
            expected = DimAction::Dim;

        const int queriesBefore = platform.idleQueries;
        if (!state.dimmed) ++undimmedTicks;
        const DimTickResult result = DecideDimTick(state, estimate, platform);
        if (!state.dimmed) undimmedQueries += platform.idleQueries - queriesBefore;
        ASSERT_EQ(result.action, expected) << "tick at " << t << " ms";
        if (result.action == DimAction::Dim) {
            state.dimmed = true;
            state.dimStart = result.now;
            ++dims;
        } else if (result.action == DimAction::Undim) {
            state.dimmed = false;
            ++undims;
        }
    }
    EXPECT_GE(dims, 5);
    EXPECT_GE(undims, 5);
    // Dimmed ticks ask every time; undimmed ones only a few times per delay.
    EXPECT_LT(undimmedQueries * 3, undimmedTicks) << undimmedQueries << " of " << undimmedTicks;
}

// The estimate is read just before the clock wraps and used at the next tick, just after it.
TEST(DimDecision, TheIdleEstimateHoldsAcrossTheClocksWrapWhileUndimmed) {
    struct Case {
        std::uint32_t firstNow, firstIdle, secondNow, secondIdle;
        int queries;  // idle queries over both ticks
        DimAction second;
    } cases[] = {
        // 1000 ms later the delay cannot have passed: no query, no dimming.
        {4294967000u, 5000, 704, 6000, 1, DimAction::Stay},
        {4294967295u, 8000, 999, 9000, 1, DimAction::Stay},
        // It may have passed: asked again, and it has.
        {4294967000u, 9500, 704, 10500, 2, DimAction::Dim},
        {4294967295u, 9001, 999, 10001, 2, DimAction::Dim},
        // It may have passed, but input came in between.
        {4294967000u, 9500, 704, 300, 2, DimAction::Stay},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        IdleEstimate estimate;
        const DimTickState state = Undimmed(10000);
        platform.now = c.firstNow;
        platform.idle = c.firstIdle;
        EXPECT_EQ(DecideDimTick(state, estimate, platform).action, DimAction::Stay);
        platform.now = c.secondNow;
        platform.idle = c.secondIdle;
        const DimTickResult result = DecideDimTick(state, estimate, platform);
        EXPECT_EQ(result.action, c.second) << c.firstNow << " -> " << c.secondNow;
        EXPECT_EQ(platform.idleQueries, c.queries) << c.firstNow << " -> " << c.secondNow;
        if (result.action == DimAction::Dim) {
            EXPECT_EQ(result.now, c.secondNow);
        }
    }
}

// With no idle source an idle time is neither 0 (which undims at once) nor endless (which dims).
TEST(DimDecision, AnUnknownIdleTimeNeitherDimsNorUndims) {
    struct Case {
        bool dimmed;
        std::uint32_t dimStart, now;
    } cases[] = {
        {false, 0, 5000},
        {false, 0, 4294967295u},
        {true, 1000, 1500},     // just after "Dim Now"
        {true, 1000, 3000},     // two ticks later
        {true, 1000, 90000000}, // a day later
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.idleKnown = false;
        platform.now = c.now;
        DimTickState state = c.dimmed ? Dimmed(c.dimStart, 400) : Undimmed(10000);
        IdleEstimate estimate;
        const DimTickResult result = DecideDimTick(state, estimate, platform);
        EXPECT_EQ(result.action, DimAction::Stay) << c.dimmed << " " << c.now;
        EXPECT_FALSE(result.idleKnown);
        EXPECT_FALSE(estimate.known);
        EXPECT_EQ(platform.inhibitorQueries, 0);
    }
    // Each undimmed tick asks again, so a source that comes back is used at once.
    FakePlatform platform;
    platform.idleKnown = false;
    IdleEstimate estimate;
    DecideDimTick(Undimmed(10000), estimate, platform);
    platform.idleKnown = true;
    platform.idle = 10000;
    platform.now = 1000;
    const DimTickResult result = DecideDimTick(Undimmed(10000), estimate, platform);
    EXPECT_EQ(result.action, DimAction::Dim);
    EXPECT_TRUE(result.idleKnown);
}

TEST(DimDecision, AShorterDelayIsHonouredAtTheNextTickDespiteAnEarlierQuery) {
    FakePlatform platform;
    IdleEstimate estimate;
    platform.now = 1000;
    platform.idle = 5000;
    DimTickState state = Undimmed(600000);
    EXPECT_EQ(DecideDimTick(state, estimate, platform).action, DimAction::Stay);
    state.delayMs = 10000;  // the user set 10 s
    platform.now = 2000;
    platform.idle = 6000;
    EXPECT_EQ(DecideDimTick(state, estimate, platform).action, DimAction::Stay);
    platform.now = 6000;
    platform.idle = 10000;
    EXPECT_EQ(DecideDimTick(state, estimate, platform).action, DimAction::Dim);
}

TEST(DimDecision, StoredDelayAndOpacityOutsideTheirRangesFallBackToDefaults) {
    struct Case {
        int delay, opacity, expectedDelay, expectedOpacity;
    } cases[] = {
        {10, 100, 10, 100},   {3600, 255, 3600, 255}, {9, 99, 600, 200},
        {3601, 256, 600, 200}, {-1, 0, 600, 200},     {600, 200, 600, 200},
        {2147483647, -2147483647 - 1, 600, 200},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.delaySeconds = c.delay;
        settings.opacity = c.opacity;
        settings.KeepInRange();
        EXPECT_EQ(settings.delaySeconds, c.expectedDelay) << c.delay;
        EXPECT_EQ(settings.opacity, c.expectedOpacity) << c.opacity;
    }
}
