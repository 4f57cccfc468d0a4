// Overlays as layer-shell surfaces on the overlay layer, one per output: above every window and
// panel, anchored to the four edges so that they fill the output whatever its size.

#include <gtk/gtk.h>

#include "dimmer/frame_overlay.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/wayland/layer_shell_module.h"
#include "dimmer/wayland/layer_surface_overlay.h"

namespace {

GdkMonitor* MonitorAt(int index) {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gdk_display_get_monitor(display, index) : nullptr;
}

// The library's calls are in a module of their own; this placement serves only a session in
// which the module was loaded (session_setup.cpp), so LayerShell() is set here.
void Prepare(wxFrame& overlay) { LayerShell()->prepare(GTK_WINDOW(overlay.GetHandle())); }

void ShowOnMonitor(wxFrame& overlay, int index, const wxRect& /*area*/) {
    LayerShell()->setMonitor(GTK_WINDOW(overlay.GetHandle()), MonitorAt(index));
    overlay.Show(true);
}

// The library maps the surface again on its new output.
void MoveToMonitor(wxFrame& overlay, int index, const wxRect& /*area*/) {
    LayerShell()->setMonitor(GTK_WINDOW(overlay.GetHandle()), MonitorAt(index));
}

// On a Wayland display whose compositor offers the protocol, as the toolkit's library sees it.
bool Serves(const OpenedSession& session) {
    return session.toolkitOnWayland && session.layerShellUsable;
}

const FramePlacing kPlacing{Prepare, ShowOnMonitor, MoveToMonitor};

// The module's own surfaces where the compositor scales a one-pixel buffer to the output (a
// fade step then costs a few bytes); otherwise a window, which the toolkit repaints whole at
// every step, as it cannot set a window's opacity on Wayland.
std::unique_ptr<MonitorOverlay> Make(OverlayInputHandler onInput) {
    if (LayerSurfaceOverlaysUsable()) return MakeLayerSurfaceOverlay(std::move(onInput));
    return MakeFrameOverlay(kPlacing, std::move(onInput));
}

} // namespace

const OverlayPlacement& LayerShellOverlayPlacement() {
    static const OverlayPlacement placement{"layer-shell surfaces", Serves, Make};
    return placement;
}
