#include "dimmer/overlay_fade.h"

FadeFrame FadeAt(std::uint32_t elapsedMs, std::uint32_t fadeMs, int targetOpacity) {
    if (fadeMs == 0 || elapsedMs >= fadeMs || targetOpacity <= 0) return {targetOpacity, true};
    // Rounded to the nearest level; 64 bits, as a target times a long fade overflows nothing.
    const std::uint64_t scaled = static_cast<std::uint64_t>(targetOpacity) * elapsedMs;
    const int opacity = static_cast<int>((scaled + fadeMs / 2) / fadeMs);
    return {opacity, false};
}
