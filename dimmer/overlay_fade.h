#pragma once
// The rise of the overlay from clear to its opacity when the screen dims: a pure function of the
// time since the fade began, so that a step that comes late (a busy machine, a slow frame) still
// shows the opacity due at its moment, and every monitor shows the same one.

#include <cstdint>

// The fade's frame interval: some 40 steps a second, so that the rise stays above 30 a second
// with steps that come a few milliseconds late, and no more, since every step repaints the whole
// output (in the X server and its compositor, in the Wayland compositor, and in this program too
// where the compositor cannot scale a one-pixel buffer): at 60 a second a fade cost half as much
// again.
constexpr std::uint32_t kFadeStepMs = 25;

struct FadeFrame {
    int opacity = 0;    // what to show now, 0 (clear) to the target
    bool done = true;   // the target is reached: no further step
};

// The frame `elapsedMs` after a fade of `fadeMs` towards `targetOpacity` began: the opacity grows
// in proportion to the time, from 0 at the start to the target at `fadeMs`. A length of 0 is no
// fade: the target at once.
FadeFrame FadeAt(std::uint32_t elapsedMs, std::uint32_t fadeMs, int targetOpacity);
