#pragma once
// Which desktop services this session's dimming is built on, chosen once at start-up from what
// the session says about itself and what its compositor offers.

#include <string>

// What the session tells before the toolkit opens its display.
struct SessionFacts {
    bool waylandDisplay = false;   // WAYLAND_DISPLAY is set
    bool x11Display = false;       // DISPLAY is set (an X server, or XWayland beside Wayland)
    bool waylandSessionType = false;  // XDG_SESSION_TYPE is "wayland"
    std::string toolkitBackendForced;  // GDK_BACKEND as the user set it, empty when unset
    bool gnome = false;            // XDG_CURRENT_DESKTOP names GNOME (Mutter's idle monitor)
    // What the Wayland compositor offers, from its registry (all false when not asked).
    bool compositorAnswered = false;
    bool layerShell = false;       // zwlr_layer_shell_v1
    bool extIdleNotify = false;    // ext_idle_notifier_v1
    bool kdeIdle = false;          // org_kde_kwin_idle
    // Asked once the toolkit's X display is open: the X server has MIT-SCREEN-SAVER.
    bool xScreenSaver = false;
};

enum class ToolkitBackend { Default, X11, Wayland };
enum class OverlayKind { X11Windows, LayerShell, Unavailable };
enum class IdleKind { X11ScreenSaver, ExtIdleNotify, KdeIdle, MutterIdleMonitor, Unavailable };

struct SessionBackend {
    bool waylandSession = false;
    bool toolkitOnWayland = false;  // the toolkit's display is a Wayland one
    OverlayKind overlay = OverlayKind::X11Windows;
    IdleKind idle = IdleKind::X11ScreenSaver;
    // GDK_BACKEND as the user set it, where the display opened is another one (the overlay
    // needs it); empty otherwise.
    std::string toolkitBackendSetAside;
};

// The display the toolkit is to open, in a Wayland session: Wayland where the compositor has
// layer-shell surfaces to dim with, its X server (XWayland) on GNOME, whose X windows stay above
// everything and whose idle monitor sees all input; whatever GDK_BACKEND says, as the overlay
// works only there. Elsewhere as told by GDK_BACKEND, or Wayland when nothing is told (nothing
// can dim there: an X window is managed like any other and no input need reach it).
ToolkitBackend ChooseToolkitBackend(const SessionFacts& facts);

// The overlay and idle source, once the toolkit's display is open. `layerShellUsable` is the
// toolkit's own answer (it can differ from the registry's when its library cannot use it).
SessionBackend ChooseSessionBackend(const SessionFacts& facts, bool toolkitOnWayland,
                                    bool layerShellUsable);

// One line naming the choice, for stderr.
std::string DescribeSessionBackend(const SessionBackend& backend);

// Reads the environment and, in a Wayland session, the compositor's registry over a connection
// of its own (closed again before returning).
SessionFacts ProbeSession();
