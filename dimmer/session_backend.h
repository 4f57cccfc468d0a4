#pragma once
// Which desktop services this session's dimming is built on, chosen once at start-up from what
// the session says about itself and what its compositor offers.

#include <memory>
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

    bool WaylandSession() const { return waylandDisplay || waylandSessionType; }
};

enum class ToolkitBackend { Default, X11, Wayland };
enum class IdleKind { X11ScreenSaver, ExtIdleNotify, KdeIdle, MutterIdleMonitor, Unavailable };

// The session as the backends are chosen for it: its facts, and the display the toolkit opened.
struct OpenedSession {
    SessionFacts facts;
    bool toolkitOnWayland = false;  // the toolkit's display is a Wayland one
    // The toolkit's own answer (it can differ from the registry's when its library cannot use it).
    bool layerShellUsable = false;
};

// How the overlay is placed (dimmer/overlay_placement.h): each placement names itself and says
// whether it serves a session; the first of an ordered list that does is chosen.
struct OverlayPlacement;

class IdleSystem;

// A source of the idle time, named as the describing line names it; tried in the same way. Its
// `make` makes the idle system (dimmer/idle_system.h) once the toolkit's display is open; null
// where that system cannot be reached after all.
struct IdleSource {
    IdleKind kind;
    const char* name;
    bool (*serves)(const OpenedSession& session);
    std::unique_ptr<IdleSystem> (*make)();
};

struct SessionBackend {
    bool waylandSession = false;
    bool toolkitOnWayland = false;  // the toolkit's display is a Wayland one
    // Entries of the ordered lists; once chosen, never null (the lists end in "none").
    const OverlayPlacement* overlay = nullptr;
    const IdleSource* idle = nullptr;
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

// The overlay and idle source, once the toolkit's display is open: the first of each ordered
// list that serves the session.
SessionBackend ChooseSessionBackend(const OpenedSession& session);

// The chosen source's idle system; one that knows nothing where it cannot be made.
std::unique_ptr<IdleSystem> MakeIdleSystem(const SessionBackend& backend);

// Whether the chosen overlay can dim at all (false: the "none" entry).
bool CanDim(const SessionBackend& backend);

// One line naming the choice, for stderr: the session, then the names of the entries chosen.
std::string DescribeSessionBackend(const SessionBackend& backend);

// Reads the environment and, in a Wayland session, the compositor's registry over a connection
// of its own (closed again before returning).
SessionFacts ProbeSession();
