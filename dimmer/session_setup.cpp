#include "dimmer/session_setup.h"

#include <cstdio>
#include <cstdlib>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <wx/translation.h>

#include "dimmer/x11_idle_time.h"

SessionFacts PrepareToolkitDisplay() {
    const SessionFacts facts = ProbeSession();
    const ToolkitBackend backend = ChooseToolkitBackend(facts);
    // GDK_BACKEND outranks the allowed backends: it is set aside while the toolkit opens its
    // display, and put back afterwards for the programs started from here.
    if (backend != ToolkitBackend::Default && !facts.toolkitBackendForced.empty())
        unsetenv("GDK_BACKEND");
    switch (backend) {
    case ToolkitBackend::X11: gdk_set_allowed_backends("x11"); break;
    case ToolkitBackend::Wayland: gdk_set_allowed_backends("wayland"); break;
    case ToolkitBackend::Default: break;
    }
    return facts;
}

void RestoreToolkitBackendSetting(const SessionFacts& facts) {
    if (!facts.toolkitBackendForced.empty())
        setenv("GDK_BACKEND", facts.toolkitBackendForced.c_str(), 1);
}

SessionBackend ChooseDesktopBackend(SessionFacts facts) {
    GdkDisplay* display = gdk_display_get_default();
    const bool onWayland = display && GDK_IS_WAYLAND_DISPLAY(display);
    if (display && GDK_IS_X11_DISPLAY(display))
        facts.xScreenSaver = X11IdleTime::Available(GDK_DISPLAY_XDISPLAY(display));
    // Asked only where the registry offers the protocol: elsewhere the library's answer means
    // nothing, or it warns on stderr on its own.
    const bool layerShell = onWayland && facts.layerShell && gtk_layer_is_supported();
    return ChooseSessionBackend(facts, onWayland, layerShell);
}

void AnnounceDesktopBackend(const SessionBackend& backend) {
    // Not "quietlight: ", which starts the lines of failures.
    std::fprintf(stderr, "quietlight desktop: %s\n", DescribeSessionBackend(backend).c_str());
    std::fflush(stderr);
}

wxString CannotDimText() {
    return wxGetTranslation("Quietlight cannot dim this desktop: its compositor offers no "
                            "overlay surfaces (layer-shell).");
}
