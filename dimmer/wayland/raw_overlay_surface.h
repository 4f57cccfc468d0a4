#pragma once
// One monitor's overlay as this module's own surface: a layer surface of the overlay layer on
// the monitor's output, showing the 1×1 buffer of its opacity scaled to the whole output. Each
// new opacity is committed on the compositor's frame callback, so that the steps go no faster
// than the output shows them and a step asked while one waits only records the opacity.

#include <cstdint>
#include <wayland-client.h>

#include "dimmer/wayland/overlay_seat_input.h"

struct wp_viewport;
struct zwlr_layer_surface_v1;

class RawOverlaySurface {
public:
    RawOverlaySurface(OverlayInputCall onInput, void* data);
    ~RawOverlaySurface();
    RawOverlaySurface(const RawOverlaySurface&) = delete;
    RawOverlaySurface& operator=(const RawOverlaySurface&) = delete;

    // Shown on `output` at `opacity`; a surface shown on another output moves. `width` and
    // `height` are the output's size, used where the compositor leaves the size to the client.
    void Show(wl_output* output, int width, int height, int opacity);
    void SetOpacity(int opacity);
    // Gone from the screen at once (the display is flushed).
    void Hide();

private:
    static void OnConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                            std::uint32_t width, std::uint32_t height);
    static void OnClosed(void* data, zwlr_layer_surface_v1* layer);
    static void OnFrame(void* data, wl_callback* callback, std::uint32_t time);
    void Make(wl_output* output);
    void Destroy();
    // The recorded opacity on the screen at the next frame, with the next frame's callback.
    void Commit();

    OverlayInputCall m_onInput;
    void* m_data;
    wl_output* m_output = nullptr;
    wl_surface* m_surface = nullptr;
    wp_viewport* m_viewport = nullptr;
    zwlr_layer_surface_v1* m_layer = nullptr;
    wl_callback* m_frame = nullptr;
    std::uint32_t m_width = 0, m_height = 0;
    int m_fallbackWidth = 0, m_fallbackHeight = 0;
    // The opacity asked for, and the one last committed (-1: none yet).
    int m_opacity = 0;
    int m_committed = -1;
    bool m_configured = false;
};
