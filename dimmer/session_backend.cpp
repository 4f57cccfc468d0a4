#include "dimmer/session_backend.h"

#include <iterator>

#include "dimmer/gnome/mutter_idle_system.h"
#include "dimmer/idle_system.h"
#include "dimmer/overlay_placement.h"
#include "dimmer/wayland/wayland_idle_watch.h"
#include "dimmer/x11/x11_idle_system.h"

namespace {

// The backend GDK_BACKEND names first ("x11", "wayland,x11", "*").
ToolkitBackend FirstForced(const std::string& forced) {
    // Without a comma `find` gives npos and the whole string is taken: "wayland,x11" yields
    // "wayland", "x11" yields itself. "*" or another name ends as Default, which differs from
    // either forced choice.
    const std::string first = forced.substr(0, forced.find(','));
    if (first == "x11") return ToolkitBackend::X11;
    if (first == "wayland") return ToolkitBackend::Wayland;
    return ToolkitBackend::Default;
}

} // namespace

ToolkitBackend ChooseToolkitBackend(const SessionFacts& facts) {
    if (!facts.waylandDisplay) return ToolkitBackend::Default;
    if (facts.layerShell) return ToolkitBackend::Wayland;
    // Tested before GDK_BACKEND, so GNOME with DISPLAY set gets X11 even under
    // GDK_BACKEND=wayland; without DISPLAY the next rules decide.
    if (facts.gnome && facts.x11Display) return ToolkitBackend::X11;
    if (!facts.toolkitBackendForced.empty()) return ToolkitBackend::Default;
    return ToolkitBackend::Wayland;
}

const OverlayPlacement& NoOverlayPlacement() {
    static const OverlayPlacement placement{"none, dimming is not available",
                                            [](const OpenedSession&) { return true; }, nullptr};
    return placement;
}

bool CanDim(const SessionBackend& backend) {
    // A default-constructed backend, whose overlay is still null, counts as unable to dim.
    return backend.overlay && backend.overlay != &NoOverlayPlacement();
}

namespace {

// The overlay placements in the order they are tried; the last serves every session.
const OverlayPlacement* ChooseOverlay(const OpenedSession& session) {
    const OverlayPlacement* const tried[] = {&LayerShellOverlayPlacement(), &X11OverlayPlacement(),
                                             &NoOverlayPlacement()};
    for (const OverlayPlacement* placement : tried)
        if (placement->serves(session)) return placement;
    return &NoOverlayPlacement();
}

bool OnXDisplayOfAnX11Session(const OpenedSession& s) {
    return !s.toolkitOnWayland && !s.facts.WaylandSession();
}

// Where nothing can tell the idle time: the dimmer never dims on its own, and only input that
// reaches the overlay ends a "Dim Now".
class NoIdleSystem : public IdleSystem {
public:
    std::optional<std::uint32_t> IdleTime() override { return std::nullopt; }
    bool WatchDelay(std::uint32_t, std::function<void()>) override { return false; }
    void StopWatching() override {}
    bool ArmWake(std::function<void()>) override { return false; }
    void DisarmWake() override {}
};

std::unique_ptr<IdleSystem> MakeNoIdleSystem() { return std::make_unique<NoIdleSystem>(); }

// The X server's, or GNOME's idle monitor where there is no X display after all.
std::unique_ptr<IdleSystem> MakeXOrMutterIdleSystem() {
    if (std::unique_ptr<IdleSystem> x11 = MakeX11IdleSystem()) return x11;
    return MakeMutterIdleSystem();
}

// The idle sources in the order they are tried; the last serves every session. On a Wayland
// display the compositor's own notifications count every input (the protocols need the
// toolkit's Wayland connection and seat); GNOME's idle monitor is reached over the session bus
// from its Wayland display or XWayland alike.
const IdleSource kIdleSources[] = {
    {IdleKind::ExtIdleNotify, "ext-idle-notify-v1",
     [](const OpenedSession& s) { return s.toolkitOnWayland && s.facts.extIdleNotify; },
     MakeExtIdleNotifySystem},
    {IdleKind::KdeIdle, "org_kde_kwin_idle",
     [](const OpenedSession& s) { return s.toolkitOnWayland && s.facts.kdeIdle; },
     MakeKdeIdleSystem},
    {IdleKind::MutterIdleMonitor, "org.gnome.Mutter.IdleMonitor",
     [](const OpenedSession& s) {
         // GNOME in a plain X11 session fails both halves and falls through to the X11 entries
         // below.
         return s.facts.gnome && (s.toolkitOnWayland || s.facts.WaylandSession());
     },
     MakeMutterIdleSystem},
    {IdleKind::X11ScreenSaver, "X screen saver",
     [](const OpenedSession& s) { return OnXDisplayOfAnX11Session(s) && s.facts.xScreenSaver; },
     MakeXOrMutterIdleSystem},
    // The idle time is unknown, but the server's idle counter still tells the input that ends
    // a "Dim Now", so that nothing asks again while the screen is dimmed.
    {IdleKind::Unavailable, "none (the X server has no screen-saver extension)",
     OnXDisplayOfAnX11Session, MakeX11IdleSystem},
    {IdleKind::Unavailable, "none", [](const OpenedSession&) { return true; }, MakeNoIdleSystem},
};

const IdleSource* ChooseIdleSource(const OpenedSession& session) {
    for (const IdleSource& source : kIdleSources)
        if (source.serves(session)) return &source;
    return &kIdleSources[std::size(kIdleSources) - 1];
}

} // namespace

SessionBackend ChooseSessionBackend(const OpenedSession& session) {
    const SessionFacts& facts = session.facts;
    SessionBackend backend;
    backend.waylandSession = facts.WaylandSession();
    backend.toolkitOnWayland = session.toolkitOnWayland;
    const ToolkitBackend chosen = ChooseToolkitBackend(facts);
    // With "wayland,x11" on GNOME the choice is X11 but the first name is Wayland, so the string
    // is recorded; "x11,wayland" agrees and leaves it empty. Default overrules nothing.
    if (chosen != ToolkitBackend::Default && !facts.toolkitBackendForced.empty() &&
        FirstForced(facts.toolkitBackendForced) != chosen)
        backend.toolkitBackendSetAside = facts.toolkitBackendForced;
    backend.overlay = ChooseOverlay(session);
    backend.idle = ChooseIdleSource(session);
    return backend;
}

std::unique_ptr<IdleSystem> MakeIdleSystem(const SessionBackend& backend) {
    std::unique_ptr<IdleSystem> made = backend.idle ? backend.idle->make() : nullptr;
    return made ? std::move(made) : MakeNoIdleSystem();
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
    // Dereferences both entries, so `backend` must come from ChooseSessionBackend.
    return line + "; overlay: " + backend.overlay->name + "; idle time: " + backend.idle->name;
}
