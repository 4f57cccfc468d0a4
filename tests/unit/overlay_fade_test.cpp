#include <gtest/gtest.h>

#include <cstdint>

#include "dimmer/overlay_fade.h"

// Points of a fade, the ends and the rounding among them.
TEST(OverlayFade, RisesInProportionToTheTimeAndEndsAtTheTarget) {
    struct Case {
        std::uint32_t elapsed, fade;
        int target, opacity;
        bool done;
    } cases[] = {
        {0, 2000, 200, 0, false},      {1000, 2000, 200, 100, false},
        {1999, 2000, 200, 200, false}, {2000, 2000, 200, 200, true},
        {2001, 2000, 200, 200, true},  {5, 2000, 200, 1, false},  // 0.5 rounds up
        {4, 2000, 200, 0, false},      {0, 0, 200, 200, true},    // no fade: at once
        {0, 1, 255, 0, false},         {1, 1, 255, 255, true},
        {5000, 10000, 255, 128, false},
        // A tick count read before the fade's start (modulo 2^32) is past its end: the target.
        {0xFFFFFFF0u, 2000, 200, 200, true},
    };
    for (const Case& c : cases) {
        const FadeFrame frame = FadeAt(c.elapsed, c.fade, c.target);
        EXPECT_EQ(frame.opacity, c.opacity) << c.elapsed << "/" << c.fade;
        EXPECT_EQ(frame.done, c.done) << c.elapsed << "/" << c.fade;
    }
}

// Stepped at the timer's interval, the longest and shortest fades rise in even steps that never
// go back, and the last step lands on the target.
TEST(OverlayFade, StepsAtTheIntervalAreEvenAndNeverGoBack) {
    for (std::uint32_t fade : {1u, 50u, 2000u, 10000u}) {
        for (int target : {100, 200, 255}) {
            int last = 0, largest = 0, steps = 0;
            bool done = false;
            for (std::uint32_t t = 0; !done; t += kFadeStepMs, ++steps) {
                const FadeFrame frame = FadeAt(t, fade, target);
                ASSERT_GE(frame.opacity, last) << fade << " " << target << " at " << t;
                if (t > 0 && frame.opacity - last > largest) largest = frame.opacity - last;
                last = frame.opacity;
                done = frame.done;
            }
            EXPECT_EQ(last, target);
            // Each step is one interval's share of the target, give or take the rounding.
            const double share = static_cast<double>(target) * kFadeStepMs / fade;
            if (fade > kFadeStepMs) {
                EXPECT_LE(largest, static_cast<int>(share) + 1) << fade;
            }
            EXPECT_GE(steps * kFadeStepMs, fade);
        }
    }
}
