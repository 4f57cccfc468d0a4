#include "dimmer/x11/x11_overlay_stacking.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace {

// The overlays mapped now: the root window's substructure is selected while there is one.
int g_mapped = 0;
// The toolkit's own selection on the root window had no substructure events of its own.
bool g_substructureAdded = false;

// This program's own popups, above every overlay.
void RaisePopups() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP &&
            gtk_widget_get_mapped(widget))
            gdk_window_raise(gtk_widget_get_window(widget));
    }
    g_list_free(windows);
}

void Raise(GtkWidget* overlay) {
    gdk_window_raise(gtk_widget_get_window(overlay));
    RaisePopups();
}

bool IsPopup(GdkWindow* window) {
    gpointer widget = nullptr;
    gdk_window_get_user_data(window, &widget);
    return widget && GTK_IS_WINDOW(widget) &&
           gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP;
}

// A child of the root window mapped, moved in the stacking or raised: the overlay goes back on
// top. The children that are this program's own override-redirect windows are stacked here
// already: after an overlay (raised by the dimmer too) only the popups go back above it, and
// after a popup nothing moves, so that no raise answers a raise of its own.
GdkFilterReturn OnRootEvent(GdkXEvent* xevent, GdkEvent* /*event*/, gpointer data) {
    const auto* ev = static_cast<XEvent*>(xevent);
    Window child = None;
    bool overrideRedirect = false;
    switch (ev->type) {
    case MapNotify:
        child = ev->xmap.window;
        overrideRedirect = ev->xmap.override_redirect;
        break;
    case ConfigureNotify:
        child = ev->xconfigure.window;
        overrideRedirect = ev->xconfigure.override_redirect;
        break;
    case CirculateNotify:
        if (ev->xcirculate.place != PlaceOnTop) return GDK_FILTER_CONTINUE;
        child = ev->xcirculate.window;
        break;
    default: return GDK_FILTER_CONTINUE;
    }
    auto* overlay = static_cast<GtkWidget*>(data);
    GdkWindow* own = overrideRedirect ? gdk_x11_window_lookup_for_display(
                                            gtk_widget_get_display(overlay), child)
                                      : nullptr;
    if (!own)
        Raise(overlay);
    else if (!IsPopup(own))
        RaisePopups();
    return GDK_FILTER_CONTINUE;
}

void OnMap(GtkWidget* overlay, gpointer /*data*/) {
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(overlay));
    if (g_mapped++ == 0) {
        const GdkEventMask events = gdk_window_get_events(root);
        g_substructureAdded = !(events & GDK_SUBSTRUCTURE_MASK);
        if (g_substructureAdded)
            gdk_window_set_events(root, static_cast<GdkEventMask>(events | GDK_SUBSTRUCTURE_MASK));
    }
    gdk_window_add_filter(root, OnRootEvent, overlay);
    Raise(overlay);
}

void OnUnmap(GtkWidget* overlay, gpointer /*data*/) {
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(overlay));
    gdk_window_remove_filter(root, OnRootEvent, overlay);
    if (--g_mapped == 0 && g_substructureAdded)
        gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) &
                                                              ~GDK_SUBSTRUCTURE_MASK));
}

} // namespace

void KeepAboveAll(GtkWidget* window) {
    // After the toolkit's own handler, which maps the window.
    g_signal_connect_after(window, "map", G_CALLBACK(OnMap), nullptr);
    g_signal_connect(window, "unmap", G_CALLBACK(OnUnmap), nullptr);
}
