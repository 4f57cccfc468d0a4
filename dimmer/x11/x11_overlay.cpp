// Overlays as override-redirect X11 windows, one sized to each monitor and kept above every other
// window (x11_overlay_stacking.h).

#include <gtk/gtk.h>

#include "dimmer/frame_overlay.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/x11/x11_overlay_stacking.h"

namespace {

void Prepare(wxFrame& overlay) {
    GtkWidget* widget = overlay.GetHandle();
    // The keyboard focus stays with the program the user was working in, so the keys that end
    // the dimming reach it.
    gtk_window_set_accept_focus(GTK_WINDOW(widget), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    // Out of the window manager's hands from before it is ever mapped: no layer of its stacking
    // can put a window above it, and it takes no focus. Realized here for that, with the visual
    // that translucency needs (chosen before realizing), and so shown at once when shown: the
    // toolkit holds back the first showing of a frame it has not realized until the window
    // manager tells the frame's borders, which this window never has.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
        gtk_widget_set_visual(widget, visual);
    gtk_widget_realize(widget);
    gdk_window_set_override_redirect(gtk_widget_get_window(widget), TRUE);
    KeepAboveAll(widget);
}

// Placed by itself: no window manager makes such a window full screen. The toolkit's frame
// takes off the borders it expects a window manager to add; this window has none, so its
// window gets the whole area.
void Place(wxFrame& overlay, const wxRect& area) {
    overlay.SetSize(area);
    GtkWindow* window = GTK_WINDOW(overlay.GetHandle());
    gtk_window_move(window, area.x, area.y);
    gtk_window_resize(window, area.width, area.height);
}

void ShowOnMonitor(wxFrame& overlay, int /*index*/, const wxRect& area) {
    Place(overlay, area);
    overlay.Show(true);
}

void MoveToMonitor(wxFrame& overlay, int /*index*/, const wxRect& area) { Place(overlay, area); }

// On an X display, outside a Wayland session. Through XWayland only GNOME keeps X windows above
// everything and tells all input; elsewhere the compositor manages them like any window (one
// workspace, under others) and the X server sees only X programs' input: an overlay there could
// stay for good.
bool Serves(const OpenedSession& session) {
    const SessionFacts& facts = session.facts;
    return !session.toolkitOnWayland && (!facts.WaylandSession() || facts.gnome);
}

const FramePlacing kPlacing{Prepare, ShowOnMonitor, MoveToMonitor};

std::unique_ptr<MonitorOverlay> Make(OverlayInputHandler onInput) {
    return MakeFrameOverlay(kPlacing, std::move(onInput));
}

} // namespace

const OverlayPlacement& X11OverlayPlacement() {
    static const OverlayPlacement placement{"X11 windows", Serves, Make};
    return placement;
}
