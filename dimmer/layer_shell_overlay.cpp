// Overlays as layer-shell surfaces on the overlay layer, one per output: above every window and
// panel, anchored to the four edges so that they fill the output whatever its size.

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

#include "dimmer/overlay_placement.h"

namespace {

GdkMonitor* MonitorAt(int index) {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gdk_display_get_monitor(display, index) : nullptr;
}

void Prepare(wxFrame& overlay) {
    GtkWindow* window = GTK_WINDOW(overlay.GetHandle());
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "quietlight");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                   GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM})
        gtk_layer_set_anchor(window, edge, TRUE);
    // Over panels too, rather than beside their reserved space.
    gtk_layer_set_exclusive_zone(window, -1);
    // The keys that end the dimming go to the overlay, not to the window beneath; so does the
    // pointer, as the surface takes input over all of its area.
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
}

void ShowOnMonitor(wxFrame& overlay, int index, const wxRect& /*area*/) {
    gtk_layer_set_monitor(GTK_WINDOW(overlay.GetHandle()), MonitorAt(index));
    overlay.Show(true);
}

// The library maps the surface again on its new output.
void MoveToMonitor(wxFrame& overlay, int index, const wxRect& /*area*/) {
    gtk_layer_set_monitor(GTK_WINDOW(overlay.GetHandle()), MonitorAt(index));
}

// On a Wayland display whose compositor offers the protocol, as the toolkit's library sees it.
bool Serves(const OpenedSession& session) {
    return session.toolkitOnWayland && session.layerShellUsable;
}

} // namespace

const OverlayPlacement& LayerShellOverlayPlacement() {
    static const OverlayPlacement placement{"layer-shell surfaces", Serves, Prepare, ShowOnMonitor,
                                            MoveToMonitor};
    return placement;
}
