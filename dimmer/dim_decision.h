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

struct DimTickResult {
    DimAction action = DimAction::Stay;
    std::uint32_t now = 0;  // the tick count read for a Dim: the new dimStart
};

// Dimmed: undim when the last input is newer than dimStart (plus the grace). Undimmed: dim when
// the idle time has reached the delay and nothing holds the display on; the inhibitors are asked
// only then. All clock arithmetic is modulo 2^32.
DimTickResult DecideDimTick(const DimTickState& state, DimPlatform& platform);
