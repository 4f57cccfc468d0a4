/*
 * Adapts the layer-shell module's table of calls to the MonitorOverlay interface. Showing, fading
 * and hiding go out through the table to one surface made in the constructor, and input comes back
 * through a static callback to the stored handler. The module must have loaded before an overlay
 * is made, as the table is used without a null check.
 */
#include "dimmer/wayland/layer_surface_overlay.h"

#include <gtk/gtk.h>

#include "dimmer/wayland/layer_shell_module.h"

namespace {

class LayerSurfaceOverlay final : public MonitorOverlay {
public:
    // The module is given `this` as callback data, so the object has to stay at one address until
    // the surface is destroyed.
    explicit LayerSurfaceOverlay(OverlayInputHandler onInput)
        : m_onInput(std::move(onInput)),
          m_surface(LayerShell()->rawCreate(&LayerSurfaceOverlay::Reached, this)) {}
    ~LayerSurfaceOverlay() override { LayerShell()->rawDestroy(m_surface); }

    void Show(int index, const wxRect& area, int opacity) override {
        // Kept for Move, which has no opacity of its own: after SetOpacity(120), a move shows the
        // overlay at 120 again.
        m_opacity = opacity;
        LayerShell()->rawShow(m_surface, MonitorAt(index), area.width, area.height, opacity);
    }
    // A layer surface stays on its output: the module makes it again on the new one.
    void Move(int index, const wxRect& area) override { Show(index, area, m_opacity); }
    void SetOpacity(int opacity) override {
        m_opacity = opacity;
        LayerShell()->rawSetOpacity(m_surface, opacity);
    }
    // The overlay layer is above every window and panel already.
    void Raise() override {}
    void Hide() override { LayerShell()->rawHide(m_surface); }

private:
    // May be null, without a display or for an index with no monitor; the module's rawShow then
    // does nothing.
    static GdkMonitor* MonitorAt(int index) {
        GdkDisplay* display = gdk_display_get_default();
        return display ? gdk_display_get_monitor(display, index) : nullptr;
    }
    static void Reached(void* data) {
        auto& self = *static_cast<LayerSurfaceOverlay*>(data);
        if (self.m_onInput) self.m_onInput();
    }

    OverlayInputHandler m_onInput;
    RawOverlaySurface* m_surface;
    int m_opacity = 0;
};

} // namespace

bool LayerSurfaceOverlaysUsable() {
    const LayerShellCalls* calls = LayerShell();
    return calls && calls->rawSupported();
}

std::unique_ptr<MonitorOverlay> MakeLayerSurfaceOverlay(OverlayInputHandler onInput) {
    return std::make_unique<LayerSurfaceOverlay>(std::move(onInput));
}
