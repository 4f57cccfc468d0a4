#include "dimmer/wayland/raw_overlay_surface.h"

#include <algorithm>

#include "dimmer/wayland/alpha_buffers.h"
#include "dimmer/wayland/overlay_globals.h"
#include "overlay-layer-shell-client-protocol.h"
#include "viewporter-client-protocol.h"

RawOverlaySurface::RawOverlaySurface(OverlayInputCall onInput, void* data)
    : m_onInput(onInput), m_data(data) {}

RawOverlaySurface::~RawOverlaySurface() { Destroy(); }

void RawOverlaySurface::Make(wl_output* output) {
    const OverlayGlobals& globals = *TheOverlayGlobals();
    static const zwlr_layer_surface_v1_listener listener{OnConfigure, OnClosed};
    m_output = output;
    m_surface = wl_compositor_create_surface(globals.compositor);
    m_viewport = wp_viewporter_get_viewport(globals.viewporter, m_surface);
    m_layer = zwlr_layer_shell_v1_get_layer_surface(globals.layerShell, m_surface, output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quietlight");
    zwlr_layer_surface_v1_add_listener(m_layer, &listener, this);
    zwlr_layer_surface_v1_set_anchor(
        m_layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                     ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Over panels too, rather than beside their reserved space.
    zwlr_layer_surface_v1_set_exclusive_zone(m_layer, -1);
    // The keys that end the dimming come here, not to the window beneath; so does the pointer,
    // as the surface takes input over all of its area.
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layer, 1);
    WatchInput(m_surface, m_onInput, m_data);
    // Mapped at the first configure, which this bufferless commit asks for.
    wl_surface_commit(m_surface);
}

void RawOverlaySurface::Destroy() {
    if (m_frame) wl_callback_destroy(m_frame);
    if (m_layer) zwlr_layer_surface_v1_destroy(m_layer);
    if (m_viewport) wp_viewport_destroy(m_viewport);
    if (m_surface) {
        UnwatchInput(m_surface);
        wl_surface_destroy(m_surface);
    }
    m_frame = nullptr;
    m_layer = nullptr;
    m_viewport = nullptr;
    m_surface = nullptr;
    m_output = nullptr;
    m_configured = false;
    m_committed = -1;
}

void RawOverlaySurface::Show(wl_output* output, int width, int height, int opacity) {
    m_fallbackWidth = width;
    m_fallbackHeight = height;
    if (m_surface && m_output == output) {
        SetOpacity(opacity);
        return;
    }
    m_opacity = opacity;
    // A surface cannot change its output: a new one on the new output.
    Destroy();
    Make(output);
    wl_display_flush(TheOverlayGlobals()->display);
}

void RawOverlaySurface::SetOpacity(int opacity) {
    m_opacity = opacity;
    // While a frame is on its way, its callback commits the latest.
    if (!m_frame) Commit();
}

void RawOverlaySurface::Hide() {
    if (!m_surface) return;
    Destroy();
    // Sent now rather than when the toolkit next flushes: the user is waiting for the screen.
    wl_display_flush(TheOverlayGlobals()->display);
}

void RawOverlaySurface::Commit() {
    if (!m_configured || m_opacity == m_committed) return;
    wl_buffer* buffer = TheAlphaBuffers()->At(m_opacity);
    if (!buffer) return;
    wl_surface_attach(m_surface, buffer, 0, 0);
    if (TheOverlayGlobals()->compositorVersion >= 4)
        wl_surface_damage_buffer(m_surface, 0, 0, 1, 1);
    else
        wl_surface_damage(m_surface, 0, 0, static_cast<std::int32_t>(m_width),
                          static_cast<std::int32_t>(m_height));
    static const wl_callback_listener frameListener{OnFrame};
    m_frame = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frame, &frameListener, this);
    wl_surface_commit(m_surface);
    m_committed = m_opacity;
    // The toolkit flushes when its loop is next idle: the step would wait behind its other work.
    wl_display_flush(TheOverlayGlobals()->display);
}

void RawOverlaySurface::OnFrame(void* data, wl_callback* callback, std::uint32_t) {
    auto& self = *static_cast<RawOverlaySurface*>(data);
    wl_callback_destroy(callback);
    self.m_frame = nullptr;
    self.Commit();
}

void RawOverlaySurface::OnConfigure(void* data, zwlr_layer_surface_v1* layer,
                                    std::uint32_t serial, std::uint32_t width,
                                    std::uint32_t height) {
    auto& self = *static_cast<RawOverlaySurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to the four edges the compositor gives the output's size; should it not, the
    // monitor's.
    if (width == 0 || height == 0) {
        width = static_cast<std::uint32_t>(std::max(self.m_fallbackWidth, 1));
        height = static_cast<std::uint32_t>(std::max(self.m_fallbackHeight, 1));
    }
    const bool resized = width != self.m_width || height != self.m_height;
    self.m_width = width;
    self.m_height = height;
    wp_viewport_set_destination(self.m_viewport, static_cast<std::int32_t>(width),
                                static_cast<std::int32_t>(height));
    self.m_configured = true;
    if (self.m_frame) {
        // A step is on its way: the new size goes with a commit of its own.
        if (resized) wl_surface_commit(self.m_surface);
    } else {
        // The first buffer, or the same one again at the new size.
        if (resized) self.m_committed = -1;
        self.Commit();
    }
}

// The output went away, or the compositor took the surface down: the dimmer's overlays hear of
// the monitors that remain and show this overlay again on one of them.
void RawOverlaySurface::OnClosed(void* data, zwlr_layer_surface_v1*) {
    static_cast<RawOverlaySurface*>(data)->Destroy();
}
