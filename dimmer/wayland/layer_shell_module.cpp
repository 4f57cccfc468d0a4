// The module quietlight-layer-shell.so: the layer-shell library's calls behind a table the
// program looks up once it knows it needs them.

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <initializer_list>

#include "dimmer/wayland/layer_shell_module.h"
#include "dimmer/wayland/overlay_globals.h"
#include "dimmer/wayland/raw_overlay_surface.h"

namespace {

gboolean Supported() { return gtk_layer_is_supported(); }

void Prepare(GtkWindow* window) {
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

void SetMonitor(GtkWindow* window, GdkMonitor* monitor) { gtk_layer_set_monitor(window, monitor); }

gboolean RawSupported() {
    const OverlayGlobals* globals = TheOverlayGlobals();
    return globals && globals->Usable();
}

RawOverlaySurface* RawCreate(void (*onInput)(void*), void* data) {
    return new RawOverlaySurface(onInput, data);
}

void RawShow(RawOverlaySurface* overlay, GdkMonitor* monitor, int width, int height,
             int opacity) {
    if (!monitor || !GDK_IS_WAYLAND_MONITOR(monitor)) return;
    overlay->Show(gdk_wayland_monitor_get_wl_output(monitor), width, height, opacity);
}

void RawSetOpacity(RawOverlaySurface* overlay, int opacity) { overlay->SetOpacity(opacity); }
void RawHide(RawOverlaySurface* overlay) { overlay->Hide(); }
void RawDestroy(RawOverlaySurface* overlay) { delete overlay; }

} // namespace

extern "C" __attribute__((visibility("default")))
const LayerShellCalls* QuietlightLayerShellCalls() {
    static const LayerShellCalls calls{Supported,     Prepare,       SetMonitor, RawSupported,
                                       RawCreate,     RawShow,       RawSetOpacity,
                                       RawHide,       RawDestroy};
    return &calls;
}
