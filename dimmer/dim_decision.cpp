#include "dimmer/dim_decision.h"

DimTickResult DecideDimTick(const DimTickState& state, DimPlatform& platform) {
    DimTickResult result;
    if (state.dimmed) {
        const std::uint32_t elapsed = platform.GetTickCount() - state.dimStart;
        const std::uint32_t idle = platform.GetIdleTime();
        // Input at exactly dimStart + grace is not newer.
        if (elapsed > state.inputGraceMs && idle < elapsed - state.inputGraceMs)
            result.action = DimAction::Undim;
        return result;
    }
    const std::uint32_t idle = platform.GetIdleTime();
    if (idle >= state.delayMs && platform.CanDimDisplay()) {
        result.action = DimAction::Dim;
        result.now = platform.GetTickCount();
    }
    return result;
}
