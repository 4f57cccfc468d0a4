#pragma once
// The compositor's globals that the module's own overlay surfaces need, bound once on the
// toolkit's display: the layer shell, the viewporter that scales a one-pixel buffer to the
// output, and a source of such buffers (single-pixel buffers, or shared memory).

#include <cstdint>
#include <vector>
#include <wayland-client.h>

struct wp_single_pixel_buffer_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;

struct OverlayGlobals {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_single_pixel_buffer_manager_v1* singlePixel = nullptr;
    wl_shm* shm = nullptr;
    // Every seat the compositor offers, as bound (their input is overlay_seat_input's).
    std::vector<wl_seat*> seats;

    // The surfaces can be made: a layer shell, a viewporter and one kind of buffer.
    bool Usable() const { return compositor && layerShell && viewporter && (singlePixel || shm); }
};

// Bound at the first call on the toolkit's display; null outside a Wayland display, or when the
// compositor did not answer within a bound (said on stderr).
const OverlayGlobals* TheOverlayGlobals();
