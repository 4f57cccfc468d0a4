/*
 * Settles the desktop's backends in two steps around the opening of the toolkit's display.
 * PrepareToolkitDisplay has to run first, because GDK heeds the allowed backends only when it
 * opens a display. The facts it returns are then passed to ChooseDesktopBackend, which combines
 * them with what the open display turns out to be.
 */
#include "app/session_setup.h"

#include <cstdio>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <wx/translation.h>

SessionFacts PrepareToolkitDisplay() {
    const SessionFacts facts = ProbeSession();
    switch (ChooseToolkitBackend(facts)) {
    case ToolkitBackend::X11: gdk_set_allowed_backends("x11"); break;
    case ToolkitBackend::Wayland: gdk_set_allowed_backends("wayland"); break;
    case ToolkitBackend::Default: break;
    }
    return facts;
}

SessionBackend ChooseDesktopBackend(const SessionFacts& facts) {
    GdkDisplay* display = gdk_display_get_default();
    // With no display open this is null, and both flags below stay false.
    const bool onWayland = display && GDK_IS_WAYLAND_DISPLAY(display);
    // Asked only on Wayland: elsewhere the library's answer means nothing.
    const bool layerShell = onWayland && gtk_layer_is_supported();
    const SessionBackend backend = ChooseSessionBackend(facts, onWayland, layerShell);
    // Not "quietlight: ", which starts the lines of failures.
    std::fprintf(stderr, "quietlight desktop: %s\n", DescribeSessionBackend(backend).c_str());
    std::fflush(stderr);
    return backend;
}

wxString CannotDimText() {
    return wxGetTranslation("Quietlight cannot dim this desktop: its compositor offers no "
                            "overlay surfaces (layer-shell) and no X server (XWayland).");
}
