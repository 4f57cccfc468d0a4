#include "dimmer/dim_decision.h"

DimTickResult DecideDimTick(const DimTickState& state, IdleEstimate& estimate,
                            DimPlatform& platform) {
    DimTickResult result;
    if (state.dimmed) {
        estimate.known = false;
        const std::uint32_t elapsed = platform.GetTickCount() - state.dimStart;
        const std::optional<std::uint32_t> idle = platform.GetIdleTime();
        result.idleKnown = idle.has_value();
        // Input at exactly dimStart + grace is not newer.
        if (idle && elapsed > state.inputGraceMs && *idle < elapsed - state.inputGraceMs)
            result.action = DimAction::Undim;
        return result;
    }
    const std::uint32_t now = platform.GetTickCount();
    if (estimate.known) {
        const std::uint64_t mostIdle =
            std::uint64_t{estimate.idle} + static_cast<std::uint32_t>(now - estimate.readAt);
        if (mostIdle < state.delayMs) return result;
    }
    const std::optional<std::uint32_t> idle = platform.GetIdleTime();
    estimate.known = idle.has_value();
    if (!idle) {
        result.idleKnown = false;
        return result;
    }
    estimate.readAt = now;
    estimate.idle = *idle;
    if (*idle >= state.delayMs && platform.CanDimDisplay()) {
        result.action = DimAction::Dim;
        result.now = now;
    }
    return result;
}
