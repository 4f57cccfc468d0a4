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

// How far back from an automatic dimming an input still counts as after it. The idle time read
// for the dimming had reached the delay (10 s at least): no input came in that span, and one
// the idle time places in its last second came after the reading. Its clock and this one are
// read a moment apart and each in whole milliseconds, so "after the dimming" alone would take
// an input of the very millisecond of the dimming for one before it, and keep the screen dark.
constexpr std::uint32_t kAtTheDimmingMs = 1000;

// Dimmed `elapsed` ms ago, the last input `idle` ms ago: an input since that undims.
bool InputSinceDimming(const DimWatchState& state, std::uint32_t elapsed, std::uint32_t idle) {
    if (state.inputGraceMs == 0)
        return std::uint64_t{idle} < std::uint64_t{elapsed} + kAtTheDimmingMs;
    // After "Dim Now": input at exactly dimStart + grace is not newer.
    return elapsed > state.inputGraceMs && idle < elapsed - state.inputGraceMs;
}

} // namespace

DimDecision DecideDimming(const DimWatchState& state, DimPlatform& platform) {
    DimDecision result;
    if (state.dimmed) {
        const std::uint32_t elapsed = platform.GetTickCount() - state.dimStart;
        const std::optional<std::uint32_t> idle = platform.GetIdleTime();
        result.idleKnown = idle.has_value();
        result.askAgainMs = WaitWhileDimmed(state);
        if (idle && InputSinceDimming(state, elapsed, *idle)) {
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
