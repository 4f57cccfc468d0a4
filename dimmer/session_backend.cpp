#include "dimmer/session_backend.h"

namespace {

// The backend GDK_BACKEND names first ("x11", "wayland,x11", "*").
ToolkitBackend FirstForced(const std::string& forced) {
    const std::string first = forced.substr(0, forced.find(','));
    if (first == "x11") return ToolkitBackend::X11;
    if (first == "wayland") return ToolkitBackend::Wayland;
    return ToolkitBackend::Default;
}

} // namespace

ToolkitBackend ChooseToolkitBackend(const SessionFacts& facts) {
    if (!facts.waylandDisplay) return ToolkitBackend::Default;
    if (facts.layerShell) return ToolkitBackend::Wayland;
    if (facts.gnome && facts.x11Display) return ToolkitBackend::X11;
    if (!facts.toolkitBackendForced.empty()) return ToolkitBackend::Default;
    return ToolkitBackend::Wayland;
}

SessionBackend ChooseSessionBackend(const SessionFacts& facts, bool toolkitOnWayland,
                                    bool layerShellUsable) {
    SessionBackend backend;
    backend.waylandSession = facts.waylandDisplay || facts.waylandSessionType;
    backend.toolkitOnWayland = toolkitOnWayland;
    const ToolkitBackend chosen = ChooseToolkitBackend(facts);
    if (chosen != ToolkitBackend::Default && !facts.toolkitBackendForced.empty() &&
        FirstForced(facts.toolkitBackendForced) != chosen)
        backend.toolkitBackendSetAside = facts.toolkitBackendForced;
    if (toolkitOnWayland) {
        backend.overlay = layerShellUsable ? OverlayKind::LayerShell : OverlayKind::Unavailable;
        // The compositor's own notifications count every input; the protocols need the
        // toolkit's Wayland connection and seat.
        if (facts.extIdleNotify)
            backend.idle = IdleKind::ExtIdleNotify;
        else if (facts.kdeIdle)
            backend.idle = IdleKind::KdeIdle;
        else if (facts.gnome)
            backend.idle = IdleKind::MutterIdleMonitor;
        else
            backend.idle = IdleKind::Unavailable;
        return backend;
    }
    if (backend.waylandSession) {
        // Through XWayland only GNOME keeps X windows above everything and tells all input;
        // elsewhere the compositor manages them like any window (one workspace, under others)
        // and the X server sees only X programs' input: an overlay there could stay for good.
        backend.overlay = facts.gnome ? OverlayKind::X11Windows : OverlayKind::Unavailable;
        backend.idle = facts.gnome ? IdleKind::MutterIdleMonitor : IdleKind::Unavailable;
        return backend;
    }
    backend.overlay = OverlayKind::X11Windows;
    backend.idle = facts.xScreenSaver ? IdleKind::X11ScreenSaver : IdleKind::Unavailable;
    return backend;
}

std::string DescribeSessionBackend(const SessionBackend& backend) {
    std::string line = "X11 session";
    if (backend.waylandSession) {
        line = backend.toolkitOnWayland ? "Wayland session (Wayland display"
                                        : "Wayland session (through XWayland";
        if (!backend.toolkitBackendSetAside.empty())
            line += ", GDK_BACKEND=" + backend.toolkitBackendSetAside + " set aside for the overlay";
        line += ")";
    }
    line += "; overlay: ";
    switch (backend.overlay) {
    case OverlayKind::X11Windows: line += "X11 windows"; break;
    case OverlayKind::LayerShell: line += "layer-shell surfaces"; break;
    case OverlayKind::Unavailable: line += "none, dimming is not available"; break;
    }
    line += "; idle time: ";
    switch (backend.idle) {
    case IdleKind::X11ScreenSaver: line += "X screen saver"; break;
    case IdleKind::ExtIdleNotify: line += "ext-idle-notify-v1"; break;
    case IdleKind::KdeIdle: line += "org_kde_kwin_idle"; break;
    case IdleKind::MutterIdleMonitor: line += "org.gnome.Mutter.IdleMonitor"; break;
    case IdleKind::Unavailable:
        line += !backend.waylandSession && backend.overlay == OverlayKind::X11Windows
                    ? "none (the X server has no screen-saver extension)"
                    : "none";
        break;
    }
    return line;
}
