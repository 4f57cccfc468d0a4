#include "dimmer/session_setup.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <wx/translation.h>

#include "dimmer/wayland/layer_shell_module.h"
#include "dimmer/x11/x11_idle_time.h"

namespace {

// Before the toolkit opens its display: reads the session and tells the toolkit which kind of
// display to open.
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

// Once the toolkit's display is open: the choice.
SessionBackend ChooseDesktopBackend(SessionFacts facts) {
    GdkDisplay* display = gdk_display_get_default();
    OpenedSession session;
    session.toolkitOnWayland = display && GDK_IS_WAYLAND_DISPLAY(display);
    if (display && GDK_IS_X11_DISPLAY(display))
        facts.xScreenSaver = X11IdleTime::Available(GDK_DISPLAY_XDISPLAY(display));
    // Asked only where the registry offers the protocol: elsewhere the library's answer means
    // nothing, or it warns on stderr on its own; and only there is the library loaded.
    session.layerShellUsable = session.toolkitOnWayland && facts.layerShell && LayerShell() &&
                               LayerShell()->supported();
    session.facts = std::move(facts);
    return ChooseSessionBackend(session);
}

} // namespace

bool DesktopSession::Open(const std::function<bool()>& openToolkit) {
    const SessionFacts facts = PrepareToolkitDisplay();
    const bool opened = openToolkit();
    RestoreToolkitBackendSetting(facts);
    if (opened) m_backend = ChooseDesktopBackend(facts);
    return opened;
}

void DesktopSession::Announce() const {
    // Not "quietlight: ", which starts the lines of failures.
    std::fprintf(stderr, "quietlight desktop: %s\n", DescribeSessionBackend(m_backend).c_str());
    std::fflush(stderr);
}

bool DesktopSession::CanDim() const { return ::CanDim(m_backend); }

DesktopBackends DesktopSession::MakeBackends() const { return MakeDesktopBackends(m_backend); }

wxString CannotDimText() {
    return wxGetTranslation("Quietlight cannot dim this desktop: its compositor offers no "
                            "overlay surfaces (layer-shell).");
}
