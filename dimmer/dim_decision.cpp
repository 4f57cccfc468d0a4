#include "dimmer/dim_decision.h"

namespace {

// Lit, with the last input `idle` ms ago: what brings the next decision.
std::uint32_t WaitWhileLit(const DimWatchState& state, std::uint32_t idle) {
    // The alarm runs on the same clock as the idle time asked: when it fires, the idle time
    // read has reached the delay.
    if (state.idleAlarm) return 0;
    // Idle time grows no faster than the clock: the delay cannot pass sooner than this.
    return idle < state.delayMs ? state.delayMs - idle : 1;
}

// Dimmed: what brings the next decision.
std::uint32_t WaitWhileDimmed(const DimWatchState& state) {
    return state.inputWake ? 0 : kAskAgainMs;
}

} // namespace

DimDecision DecideDimming(const DimWatchState& state, DimPlatform& platform) {
    DimDecision result;
    if (state.dimmed) {
        const std::uint32_t elapsed = platform.GetTickCount() - state.dimStart;
        const std::optional<std::uint32_t> idle = platform.GetIdleTime();
        result.idleKnown = idle.has_value();
        result.askAgainMs = WaitWhileDimmed(state);
        // Input at exactly dimStart + grace is not newer.
        if (idle && elapsed > state.inputGraceMs && *idle < elapsed - state.inputGraceMs) {
            result.action = DimAction::Undim;
            result.askAgainMs = WaitWhileLit(state, *idle);
        }
        return result;
    }
    const std::uint32_t now = platform.GetTickCount();
    const std::optional<std::uint32_t> idle = platform.GetIdleTime();
    if (!idle) {
        // Asked again once a delay has passed, or when the alarm says it has.
        result.idleKnown = false;
        result.askAgainMs = state.idleAlarm ? 0 : state.delayMs;
        return result;
    }
    if (*idle < state.delayMs) {
        result.askAgainMs = WaitWhileLit(state, *idle);
        return result;
    }
    switch (platform.GetDisplayHold()) {
    case DisplayHold::Free:
        result.action = DimAction::Dim;
        result.now = now;
        result.askAgainMs = WaitWhileDimmed(state);
        break;
    case DisplayHold::HeldAsked: result.askAgainMs = kAskAgainMs; break;
    case DisplayHold::HeldTold: break;  // its release calls
    }
    return result;
}
