#pragma once
// The once-a-second dim/undim decision, free of any window so it can be tested with made-up times.

#include <cstdint>

#include "dimmer/dim_platform.h"

enum class DimAction { Stay, Dim, Undim };

struct DimTickState {
    bool dimmed = false;
    std::uint32_t dimStart = 0;       // tick count when the overlay was last shown
    std::uint32_t delayMs = 600000;   // idle time before dimming
    // Input this many milliseconds after dimStart or sooner does not undim: it belongs to the
    // command that dimmed (the release of the key that chose "Dim Now"). 0 after automatic dimming.
    std::uint32_t inputGraceMs = 0;
};

// What the last idle query said, and when. Idle time grows no faster than the clock, so until
// `idle + (now - readAt)` reaches the delay the delay cannot have passed and the display server
// need not be asked: an idle desktop costs one query per delay, not one per tick.
struct IdleEstimate {
    bool known = false;
    std::uint32_t readAt = 0;  // tick count of the query
    std::uint32_t idle = 0;    // its answer
};

struct DimTickResult {
    DimAction action = DimAction::Stay;
    std::uint32_t now = 0;  // the tick count read for a Dim: the new dimStart
    // False when the idle time was asked and nobody could tell: the tick then never dims on a
    // guess and never undims, and only input that reaches the program itself can end a dimming.
    bool idleKnown = true;
};

// Dimmed: undim when the last input is newer than dimStart (plus the grace). Undimmed: dim when
// the idle time has reached the delay and nothing holds the display on; the inhibitors are asked
// only then, and the idle time only once the delay may have passed (`estimate` is updated).
// All clock arithmetic is modulo 2^32.
DimTickResult DecideDimTick(const DimTickState& state, IdleEstimate& estimate,
                            DimPlatform& platform);
