#pragma once
// One 1×1 buffer of black at each opacity (0 clear to 255 opaque), made once and attached again
// at every step: its contents never change, so a buffer the compositor still holds is as good
// as a released one.

#include <array>
#include <wayland-client.h>

struct OverlayGlobals;

class AlphaBuffers {
public:
    // From the compositor's single-pixel buffers where it offers them, otherwise from one small
    // shared-memory pool of a pixel per opacity.
    explicit AlphaBuffers(const OverlayGlobals& globals);
    AlphaBuffers(const AlphaBuffers&) = delete;
    AlphaBuffers& operator=(const AlphaBuffers&) = delete;

    // The buffer of `opacity` (clamped to 0..255); null when no buffer could be made.
    wl_buffer* At(int opacity);

private:
    void MakeShmBuffers();

    const OverlayGlobals& m_globals;
    std::array<wl_buffer*, 256> m_buffers{};
    bool m_shmTried = false;
};

// The overlays' buffers, made at the first call; null when the globals are not usable.
AlphaBuffers* TheAlphaBuffers();
