#include "dimmer/session_backend.h"

ToolkitBackend ChooseToolkitBackend(const SessionFacts& facts) {
    if (!facts.toolkitBackendForced.empty()) return ToolkitBackend::Default;
    if (!facts.waylandDisplay) return ToolkitBackend::Default;
    if (facts.layerShell || !facts.x11Display) return ToolkitBackend::Wayland;
    return ToolkitBackend::X11;
}

SessionBackend ChooseSessionBackend(const SessionFacts& facts, bool toolkitOnWayland,
                                    bool layerShellUsable) {
    SessionBackend backend;
    backend.waylandSession = facts.waylandDisplay || facts.waylandSessionType;
    backend.toolkitOnWayland = toolkitOnWayland;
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
    backend.overlay = OverlayKind::X11Windows;
    // Under XWayland the X server sees only X programs' input; GNOME's monitor sees all of it.
    backend.idle = backend.waylandSession && facts.gnome ? IdleKind::MutterIdleMonitor
                                                         : IdleKind::X11ScreenSaver;
    return backend;
}

std::string DescribeSessionBackend(const SessionBackend& backend) {
    std::string line = backend.waylandSession ? "Wayland session" : "X11 session";
    if (backend.waylandSession)
        line += backend.toolkitOnWayland ? " (Wayland display)" : " (through XWayland)";
    line += "; overlay: ";
    switch (backend.overlay) {
    case OverlayKind::X11Windows: line += "X11 windows"; break;
    case OverlayKind::LayerShell: line += "layer-shell surfaces"; break;
    case OverlayKind::Unavailable: line += "none"; break;
    }
    line += "; idle time: ";
    switch (backend.idle) {
    case IdleKind::X11ScreenSaver:
        line += backend.waylandSession ? "X screen saver (X programs' input only)"
                                       : "X screen saver";
        break;
    case IdleKind::ExtIdleNotify: line += "ext-idle-notify-v1"; break;
    case IdleKind::KdeIdle: line += "org_kde_kwin_idle"; break;
    case IdleKind::MutterIdleMonitor: line += "org.gnome.Mutter.IdleMonitor"; break;
    case IdleKind::Unavailable: line += "none"; break;
    }
    return line;
}
