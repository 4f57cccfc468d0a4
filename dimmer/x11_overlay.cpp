// Overlays as full-screen, always-on-top X11 windows.

#include <gtk/gtk.h>

#include "dimmer/overlay_placement.h"

namespace {

void Prepare(wxFrame& overlay) {
    // The keyboard focus stays with the program the user was working in, so the keys that end
    // the dimming reach it.
    gtk_window_set_accept_focus(GTK_WINDOW(overlay.GetHandle()), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(overlay.GetHandle()), FALSE);
}

// Full screen on one monitor. The area is given first as well, so that the frame covers the
// monitor even where no window manager makes it full screen.
void ShowOnMonitor(wxFrame& overlay, int index, const wxRect& area) {
    overlay.SetSize(area);
    gtk_window_fullscreen_on_monitor(GTK_WINDOW(overlay.GetHandle()), gdk_screen_get_default(),
                                     index);
    overlay.Show(true);
    overlay.Raise();
}

// A shown full-screen frame leaves full-screen mode to be moved, then takes it on its new
// monitor.
void MoveToMonitor(wxFrame& overlay, int index, const wxRect& area) {
    GtkWindow* window = GTK_WINDOW(overlay.GetHandle());
    gtk_window_unfullscreen(window);
    overlay.SetSize(area);
    gtk_window_fullscreen_on_monitor(window, gdk_screen_get_default(), index);
}

// On an X display, outside a Wayland session. Through XWayland only GNOME keeps X windows above
// everything and tells all input; elsewhere the compositor manages them like any window (one
// workspace, under others) and the X server sees only X programs' input: an overlay there could
// stay for good.
bool Serves(const OpenedSession& session) {
    const SessionFacts& facts = session.facts;
    return !session.toolkitOnWayland && (!facts.WaylandSession() || facts.gnome);
}

} // namespace

const OverlayPlacement& X11OverlayPlacement() {
    static const OverlayPlacement placement{"X11 windows", Serves, Prepare, ShowOnMonitor,
                                            MoveToMonitor};
    return placement;
}
