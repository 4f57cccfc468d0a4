#include <gtest/gtest.h>

#include <cstdint>

#include "dimmer/dim_decision.h"
#include "dimmer/my_frame.h"

namespace {

// Made-up times, and a record of how often the inhibitors were asked.
class FakePlatform : public DimPlatform {
public:
    std::uint32_t now = 0;
    std::uint32_t idle = 0;
    bool canDim = true;
    int inhibitorQueries = 0;

    std::uint32_t GetTickCount() override { return now; }
    std::uint32_t GetIdleTime() override { return idle; }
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
        const DimTickResult result = DecideDimTick(Undimmed(10000), platform);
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
        const DimTickResult result = DecideDimTick(Dimmed(c.dimStart), platform);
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
        const DimTickResult result = DecideDimTick(Dimmed(c.dimStart, c.grace), platform);
        EXPECT_EQ(result.action, c.expected) << c.dimStart << " " << c.now << " " << c.idle;
    }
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
        int delay = c.delay, opacity = c.opacity;
        CorrectDimPreferences(delay, opacity);
        EXPECT_EQ(delay, c.expectedDelay) << c.delay;
        EXPECT_EQ(opacity, c.expectedOpacity) << c.opacity;
    }
}
