// What the session says about itself: its environment, and the globals of its Wayland
// compositor, read before the toolkit opens a display.

#include <cstdlib>
#include <cstring>
#include <wayland-client.h>

#include "dimmer/session_backend.h"

namespace {

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool EnvEquals(const char* name, const char* expected) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, expected) == 0;
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool DesktopListNames(const char* wanted) {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    if (!value) return false;
    const std::size_t length = std::strlen(wanted);
    for (const char* p = value; *p;) {
        const char* end = std::strchr(p, ':');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n == length && strncasecmp(p, wanted, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

void OnGlobal(void* data, wl_registry* /*registry*/, uint32_t /*name*/, const char* interface,
              uint32_t /*version*/) {
    auto* facts = static_cast<SessionFacts*>(data);
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) facts->layerShell = true;
    if (std::strcmp(interface, "ext_idle_notifier_v1") == 0) facts->extIdleNotify = true;
    if (std::strcmp(interface, "org_kde_kwin_idle") == 0) facts->kdeIdle = true;
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void ReadRegistry(SessionFacts& facts) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &facts);
    facts.compositorAnswered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

} // namespace

SessionFacts ProbeSession() {
    SessionFacts facts;
    facts.waylandDisplay = EnvSet("WAYLAND_DISPLAY");
    facts.x11Display = EnvSet("DISPLAY");
    facts.waylandSessionType = EnvEquals("XDG_SESSION_TYPE", "wayland");
    if (const char* forced = std::getenv("GDK_BACKEND")) facts.toolkitBackendForced = forced;
    facts.gnome = DesktopListNames("GNOME");
    // Asked whatever GDK_BACKEND says: the overlay needs layer-shell where there is one.
    if (facts.waylandDisplay) ReadRegistry(facts);
    return facts;
}
