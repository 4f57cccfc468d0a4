#include <gtest/gtest.h>

#include <cstdint>

#include "dimmer/notified_idle.h"
#include "dimmer/session_backend.h"

namespace {

SessionFacts X11Session() {
    SessionFacts facts;
    facts.x11Display = true;
    return facts;
}

SessionFacts Wayland(bool layerShell, bool extIdle, bool kdeIdle, bool xwayland, bool gnome) {
    SessionFacts facts;
    facts.waylandDisplay = true;
    facts.waylandSessionType = true;
    facts.compositorAnswered = true;
    facts.layerShell = layerShell;
    facts.extIdleNotify = extIdle;
    facts.kdeIdle = kdeIdle;
    facts.x11Display = xwayland;
    facts.gnome = gnome;
    return facts;
}

} // namespace

TEST(SessionBackend, ToolkitDisplayFollowsWhatTheCompositorOffers) {
    struct Case {
        const char* what;
        SessionFacts facts;
        ToolkitBackend expected;
    } cases[] = {
        {"X11 session", X11Session(), ToolkitBackend::Default},
        {"sway: layer-shell", Wayland(true, false, true, true, false), ToolkitBackend::Wayland},
        {"GNOME: no layer-shell, XWayland", Wayland(false, false, false, true, true),
         ToolkitBackend::X11},
        {"no layer-shell, no XWayland", Wayland(false, false, false, false, false),
         ToolkitBackend::Wayland},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseToolkitBackend(c.facts), c.expected) << c.what;

    // What the user asked for is what the toolkit opens.
    SessionFacts forced = Wayland(true, true, false, true, false);
    forced.toolkitBackendForced = "x11";
    EXPECT_EQ(ChooseToolkitBackend(forced), ToolkitBackend::Default);
}

TEST(SessionBackend, OverlayAndIdleSourceForEachKindOfSession) {
    struct Case {
        const char* what;
        SessionFacts facts;
        bool onWayland;
        bool layerShellUsable;
        OverlayKind overlay;
        IdleKind idle;
    } cases[] = {
        {"X11", X11Session(), false, false, OverlayKind::X11Windows, IdleKind::X11ScreenSaver},
        {"sway 1.7", Wayland(true, false, true, true, false), true, true, OverlayKind::LayerShell,
         IdleKind::KdeIdle},
        {"KWin: both protocols, the standard one wins", Wayland(true, true, true, true, false),
         true, true, OverlayKind::LayerShell, IdleKind::ExtIdleNotify},
        {"GNOME through XWayland", Wayland(false, false, false, true, true), false, false,
         OverlayKind::X11Windows, IdleKind::MutterIdleMonitor},
        {"XWayland elsewhere", Wayland(false, false, false, true, false), false, false,
         OverlayKind::X11Windows, IdleKind::X11ScreenSaver},
        {"neither layer-shell nor XWayland", Wayland(false, true, false, false, false), true,
         false, OverlayKind::Unavailable, IdleKind::ExtIdleNotify},
        {"layer-shell the library cannot use", Wayland(true, false, true, true, false), true,
         false, OverlayKind::Unavailable, IdleKind::KdeIdle},
        {"layer-shell, no idle protocol", Wayland(true, false, false, true, false), true, true,
         OverlayKind::LayerShell, IdleKind::Unavailable},
    };
    for (const Case& c : cases) {
        const SessionBackend backend = ChooseSessionBackend(c.facts, c.onWayland, c.layerShellUsable);
        EXPECT_EQ(backend.overlay, c.overlay) << c.what;
        EXPECT_EQ(backend.idle, c.idle) << c.what;
        EXPECT_FALSE(DescribeSessionBackend(backend).empty());
    }
    EXPECT_EQ(DescribeSessionBackend(ChooseSessionBackend(X11Session(), false, false)),
              "X11 session; overlay: X11 windows; idle time: X screen saver");
    EXPECT_EQ(DescribeSessionBackend(
                  ChooseSessionBackend(Wayland(true, false, true, true, false), true, true)),
              "Wayland session (Wayland display); overlay: layer-shell surfaces; idle time: "
              "org_kde_kwin_idle");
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
