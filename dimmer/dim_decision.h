#pragma once
// The dim/undim decision, free of any window so that it can be tested with made-up times. It runs
// when something happens (the idle source's alarm, input while dimmed, a new delay, an inhibitor
// taken or released, a timer it asked for), never on a tick, and says what to wait for next.

#include <cstdint>

#include "dimmer/dim_platform.h"

enum class DimAction { Stay, Dim, Undim };

// Everything the dimmer knows about its watch, in one place.
struct DimWatchState {
    bool dimmed = false;
    std::uint32_t dimStart = 0;       // tick count when the overlay was last shown
    std::uint32_t delayMs = 600000;   // idle time before dimming
    // Input this many milliseconds after dimStart or sooner does not undim: it belongs to the
    // command that dimmed (the release of the key that chose "Dim Now"). 0 after automatic dimming.
    std::uint32_t inputGraceMs = 0;
    // The idle source calls each time the idle time reaches the delay (an X SYNC alarm, a Wayland
    // idle notification, a Mutter idle watch). Without one a timer stands in for it.
    bool idleAlarm = false;
    // The desktop calls at the next input while dimmed. Without it a timer asks again.
    bool inputWake = false;
    // The last idle query had no answer: only input that reaches the overlay ends a dimming.
    bool idleUnknown = false;

    // The opacity of the dimmed screen, and the fade towards it: its length (0: none), whether
    // it runs, and while it runs when it began (tick count) and the opacity the overlays have.
    int opacity = 200;
    std::uint32_t fadeMs = 0;
    bool fading = false;
    std::uint32_t fadeStart = 0;
    int fadeOpacity = 0;
};

// How long the dimmer waits before asking again when nothing will call it: while a program that
// can only be asked holds the display past the delay, and while dimmed without an input wake-up.
// Its release, or the user's input, is then seen within this time.
constexpr std::uint32_t kAskAgainMs = 1000;

struct DimDecision {
    DimAction action = DimAction::Stay;
    std::uint32_t now = 0;  // the tick count read for a Dim: the new dimStart
    // False when the idle time was asked and nobody could tell: the watch then never dims on a
    // guess and never undims, and only input that reaches the program itself can end a dimming.
    bool idleKnown = true;
    // 0: nothing to time, an alarm, the input wake-up or the holder of the display calls.
    // Otherwise the decision is to run again after this many milliseconds (one timer, not a
    // tick): the earliest moment the delay can pass, where no alarm tells it.
    std::uint32_t askAgainMs = 0;
};

// Dimmed: undim when the last input is newer than dimStart (plus the grace; after an automatic
// dimming, newer than a second before it, when no input can have come). Undimmed: dim when
// the idle time has reached the delay and nothing holds the display on; the inhibitors are asked
// only then. All clock arithmetic is modulo 2^32.
DimDecision DecideDimming(const DimWatchState& state, DimPlatform& platform);
