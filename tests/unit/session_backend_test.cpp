#include <gtest/gtest.h>

#include <cstdint>

#include "dimmer/idle_system.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/session_backend.h"
#include "dimmer/wayland/notified_idle.h"

namespace {

SessionFacts X11Session(bool screenSaver = true) {
    SessionFacts facts;
    facts.x11Display = true;
    facts.xScreenSaver = screenSaver;
    return facts;
}

SessionFacts Wayland(bool layerShell, bool extIdle, bool kdeIdle, bool xwayland, bool gnome,
                     const char* gdkBackend = "") {
    SessionFacts facts;
    facts.waylandDisplay = true;
    facts.waylandSessionType = true;
    facts.compositorAnswered = true;
    facts.layerShell = layerShell;
    facts.extIdleNotify = extIdle;
    facts.kdeIdle = kdeIdle;
    facts.x11Display = xwayland;
    facts.gnome = gnome;
    facts.toolkitBackendForced = gdkBackend;
    return facts;
}

} // namespace

// From the session's facts to the display the toolkit opens, then (given that display) to the
// overlay, the idle source and the line that names them.
TEST(SessionBackend, ChoiceForEachKindOfSession) {
    const OverlayPlacement* const kX11Windows = &X11OverlayPlacement();
    const OverlayPlacement* const kLayerShell = &LayerShellOverlayPlacement();
    const OverlayPlacement* const kNoOverlay = &NoOverlayPlacement();
    struct Case {
        const char* what;
        SessionFacts facts;
        ToolkitBackend toolkit;
        bool layerShellUsable;
        const OverlayPlacement* overlay;
        IdleKind idle;
        const char* line;  // checked where not null
    } cases[] = {
        {"X11", X11Session(), ToolkitBackend::Default, false, kX11Windows,
         IdleKind::X11ScreenSaver, "X11 session; overlay: X11 windows; idle time: X screen saver"},
        {"X11 without the screen-saver extension", X11Session(false), ToolkitBackend::Default,
         false, kX11Windows, IdleKind::Unavailable,
         "X11 session; overlay: X11 windows; idle time: none (the X server has no screen-saver "
         "extension)"},
        {"sway 1.7", Wayland(true, false, true, true, false), ToolkitBackend::Wayland, true,
         kLayerShell, IdleKind::KdeIdle,
         "Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: "
         "org_kde_kwin_idle"},
        {"sway with GDK_BACKEND=x11: layer-shell all the same",
         Wayland(true, false, true, true, false, "x11"), ToolkitBackend::Wayland, true,
         kLayerShell, IdleKind::KdeIdle,
         "Wayland session (Wayland display, GDK_BACKEND=x11 set aside for the overlay); overlay: "
         "layer-shell surfaces; idle time: org_kde_kwin_idle"},
        {"sway with GDK_BACKEND=wayland,x11", Wayland(true, false, true, true, false, "wayland,x11"),
         ToolkitBackend::Wayland, true, kLayerShell, IdleKind::KdeIdle,
         "Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: "
         "org_kde_kwin_idle"},
        {"KWin: both protocols, the standard one wins", Wayland(true, true, true, true, false),
         ToolkitBackend::Wayland, true, kLayerShell, IdleKind::ExtIdleNotify, nullptr},
        {"GNOME through XWayland", Wayland(false, false, false, true, true), ToolkitBackend::X11,
         false, kX11Windows, IdleKind::MutterIdleMonitor,
         "Wayland session (through XWayland); overlay: X11 windows; idle time: "
         "org.gnome.Mutter.IdleMonitor"},
        {"GNOME with GDK_BACKEND=wayland: through XWayland all the same",
         Wayland(false, false, false, true, true, "wayland"), ToolkitBackend::X11, false,
         kX11Windows, IdleKind::MutterIdleMonitor, nullptr},
        {"weston with XWayland: its X windows are no overlay",
         Wayland(false, false, false, true, false), ToolkitBackend::Wayland, false,
         kNoOverlay, IdleKind::Unavailable,
         "Wayland session (Wayland display); overlay: none, dimming is not available; idle "
         "time: none"},
        {"weston with XWayland and GDK_BACKEND=x11",
         Wayland(false, false, false, true, false, "x11"), ToolkitBackend::Default, false,
         kNoOverlay, IdleKind::Unavailable,
         "Wayland session (through XWayland); overlay: none, dimming is not available; idle "
         "time: none"},
        {"weston without XWayland", Wayland(false, false, false, false, false),
         ToolkitBackend::Wayland, false, kNoOverlay, IdleKind::Unavailable, nullptr},
        {"neither layer-shell nor XWayland, an idle protocol", Wayland(false, true, false, false, false),
         ToolkitBackend::Wayland, false, kNoOverlay, IdleKind::ExtIdleNotify, nullptr},
        {"layer-shell the library cannot use", Wayland(true, false, true, true, false),
         ToolkitBackend::Wayland, false, kNoOverlay, IdleKind::KdeIdle, nullptr},
        {"layer-shell, no idle protocol", Wayland(true, false, false, true, false),
         ToolkitBackend::Wayland, true, kLayerShell, IdleKind::Unavailable, nullptr},
    };
    for (const Case& c : cases) {
        const ToolkitBackend toolkit = ChooseToolkitBackend(c.facts);
        EXPECT_EQ(toolkit, c.toolkit) << c.what;
        // The display the toolkit then opens: the one chosen, or the one GDK_BACKEND names.
        const bool onWayland = toolkit == ToolkitBackend::Wayland ||
                               (toolkit == ToolkitBackend::Default && c.facts.waylandDisplay &&
                                c.facts.toolkitBackendForced.rfind("wayland", 0) == 0);
        OpenedSession session;
        session.facts = c.facts;
        session.toolkitOnWayland = onWayland;
        session.layerShellUsable = c.layerShellUsable;
        const SessionBackend backend = ChooseSessionBackend(session);
        EXPECT_EQ(backend.overlay, c.overlay) << c.what;
        EXPECT_EQ(backend.idle->kind, c.idle) << c.what;
        // The answer the program's entry acts on: tell the user nothing can dim.
        EXPECT_EQ(CanDim(backend), c.overlay != kNoOverlay) << c.what;
        if (c.line) {
            EXPECT_EQ(DescribeSessionBackend(backend), c.line) << c.what;
        }
    }
}

// Each source's row makes its idle system once the toolkit's display is open. Here no display is
// open, as when a session's display is not the kind its source needs: the Wayland protocols find
// no Wayland display and the X server's counters no X display. The dimmer is then handed an idle
// system that knows nothing, never none, and asks nothing of the desktop.
TEST(SessionBackend, AnIdleSystemThatCannotBeReachedKnowsNothing) {
    struct Case {
        const char* what;
        SessionFacts facts;
        bool toolkitOnWayland;
        IdleKind kind;
    } cases[] = {
        {"KWin", Wayland(true, true, true, true, false), true, IdleKind::ExtIdleNotify},
        {"sway 1.7", Wayland(true, false, true, true, false), true, IdleKind::KdeIdle},
        {"X11 without the screen-saver extension", X11Session(false), false,
         IdleKind::Unavailable},
        {"a compositor without idle protocols", Wayland(true, false, false, false, false), true,
         IdleKind::Unavailable},
    };
    for (const Case& c : cases) {
        OpenedSession session;
        session.facts = c.facts;
        session.toolkitOnWayland = c.toolkitOnWayland;
        const SessionBackend backend = ChooseSessionBackend(session);
        ASSERT_EQ(backend.idle->kind, c.kind) << c.what;
        const std::unique_ptr<IdleSystem> idle = MakeIdleSystem(backend);
        ASSERT_NE(idle, nullptr) << c.what;
        bool called = false;
        EXPECT_FALSE(idle->IdleTime().has_value()) << c.what;
        EXPECT_FALSE(idle->WatchDelay(10000, [&] { called = true; })) << c.what;
        EXPECT_FALSE(idle->ArmWake([&] { called = true; })) << c.what;
        idle->DisarmWake();
        idle->StopWatching();
        EXPECT_FALSE(called) << c.what;
    }
}

// The idle time made from "idle after N ms" and "resumed" must dim at the first check after
// "idle", never before it, and undim once input came after the dimming.
TEST(NotifiedIdle, ReachesTheDelayOnlyAfterIdleAndDropsAtResumed) {
    const std::uint32_t delay = 10000;
    NotifiedIdle idle;
    const std::uint32_t start = 4294960000u;  // the clock wraps on the way
    idle.Restart(start, delay);
    EXPECT_EQ(idle.IdleTime(start), 0u);
    EXPECT_EQ(idle.IdleTime(start + 3000), 3000u);
    // Past the delay without word from the compositor: input kept it from going idle.
    EXPECT_EQ(idle.IdleTime(start + 60000), delay - 1);

    idle.OnIdle(start + 70000);
    EXPECT_EQ(idle.IdleTime(start + 70000), delay);
    EXPECT_EQ(idle.IdleTime(start + 70500), delay + 500);

    idle.OnResumed(start + 80000);
    EXPECT_EQ(idle.IdleTime(start + 80000), 0u);
    EXPECT_EQ(idle.IdleTime(start + 80400), 400u);

    // A new delay is no input: the time since the last input goes on (a dimming would otherwise
    // end), but the new notification has not said "idle" yet.
    idle.OnIdle(start + 95000);
    idle.Restart(start + 96000, 20000);
    EXPECT_EQ(idle.IdleTime(start + 96000), 16000u);
    EXPECT_EQ(idle.IdleTime(start + 200000), 19999u);
}
