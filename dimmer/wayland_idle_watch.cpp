#include "dimmer/wayland_idle_watch.h"

#include <cstring>
#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include "base/monotonic_clock.h"
#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace {

// How soon after the last input the wake-up's notification goes idle, so that the input after
// brings "resumed": longer than the gap between a key's press and its release, so that the
// release of the key that chose "Dim Now" does not count as the next input.
constexpr std::uint32_t kWakeTimeoutMs = 100;

// Each notification carries its role; the watch is the proxy's queue-independent user data.
struct NotificationTag {
    WaylandIdleWatch* watch;
    WaylandIdleWatch::Role role;
};

void Idle(void* data) {
    auto* tag = static_cast<NotificationTag*>(data);
    tag->watch->OnIdle(tag->role);
}
void Resumed(void* data) { static_cast<NotificationTag*>(data)->watch->OnResumed(); }

void ExtIdled(void* data, ext_idle_notification_v1*) { Idle(data); }
void ExtResumed(void* data, ext_idle_notification_v1*) { Resumed(data); }
const ext_idle_notification_v1_listener kExtListener = {ExtIdled, ExtResumed};

void KdeIdle(void* data, org_kde_kwin_idle_timeout*) { Idle(data); }
void KdeResumed(void* data, org_kde_kwin_idle_timeout*) { Resumed(data); }
const org_kde_kwin_idle_timeout_listener kKdeListener = {KdeIdle, KdeResumed};

// Binding the notifier from a registry read on a queue of its own, so that no event of the
// toolkit's is dispatched from here.
struct Binding {
    const wl_interface* interface;
    wl_proxy* bound = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
    auto* binding = static_cast<Binding*>(data);
    if (!binding->bound && std::strcmp(interface, binding->interface->name) == 0)
        binding->bound =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, binding->interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

wl_proxy* BindNotifier(wl_display* display, const wl_interface* interface) {
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    Binding binding{interface};
    wl_registry_add_listener(registry, &kRegistryListener, &binding);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // The notifier and the notifications made from it report on the toolkit's queue.
    if (binding.bound) wl_proxy_set_queue(binding.bound, nullptr);
    wl_event_queue_destroy(queue);
    return binding.bound;
}

} // namespace

std::shared_ptr<WaylandIdleWatch> WaylandIdleWatch::Open(IdleKind protocol) {
    if (protocol != IdleKind::ExtIdleNotify && protocol != IdleKind::KdeIdle) return nullptr;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    GdkSeat* gdkSeat = gdk_display_get_default_seat(display);
    if (!gdkSeat) return nullptr;
    wl_seat* seat = gdk_wayland_seat_get_wl_seat(gdkSeat);
    wl_display* wlDisplay = gdk_wayland_display_get_wl_display(display);
    const wl_interface* interface = protocol == IdleKind::ExtIdleNotify
                                        ? &ext_idle_notifier_v1_interface
                                        : &org_kde_kwin_idle_interface;
    wl_proxy* notifier = BindNotifier(wlDisplay, interface);
    if (!seat || !notifier) {
        if (notifier) wl_proxy_destroy(notifier);
        return nullptr;
    }
    return std::shared_ptr<WaylandIdleWatch>(new WaylandIdleWatch(protocol, notifier, seat));
}

WaylandIdleWatch::WaylandIdleWatch(IdleKind protocol, wl_proxy* notifier, wl_seat* seat)
    : m_protocol(protocol), m_notifier(notifier), m_seat(seat),
      m_display(gdk_wayland_display_get_wl_display(gdk_display_get_default())) {}

WaylandIdleWatch::~WaylandIdleWatch() {
    m_onInput = nullptr;
    DestroyNotification(m_wakeNotification);
    DestroyNotification(m_delayNotification);
    if (m_protocol == IdleKind::ExtIdleNotify)
        ext_idle_notifier_v1_destroy(reinterpret_cast<ext_idle_notifier_v1*>(m_notifier));
    else
        wl_proxy_destroy(m_notifier);  // org_kde_kwin_idle has no destructor request
    Flush();
}

wl_proxy* WaylandIdleWatch::MakeNotification(std::uint32_t timeoutMs, Role role) {
    auto* tag = new NotificationTag{this, role};
    wl_proxy* notification = nullptr;
    if (m_protocol == IdleKind::ExtIdleNotify) {
        auto* n = ext_idle_notifier_v1_get_idle_notification(
            reinterpret_cast<ext_idle_notifier_v1*>(m_notifier), timeoutMs, m_seat);
        ext_idle_notification_v1_add_listener(n, &kExtListener, tag);
        notification = reinterpret_cast<wl_proxy*>(n);
    } else {
        auto* n = org_kde_kwin_idle_get_idle_timeout(
            reinterpret_cast<org_kde_kwin_idle*>(m_notifier), m_seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(n, &kKdeListener, tag);
        notification = reinterpret_cast<wl_proxy*>(n);
    }
    Flush();
    return notification;
}

void WaylandIdleWatch::DestroyNotification(wl_proxy*& notification) {
    if (!notification) return;
    delete static_cast<NotificationTag*>(wl_proxy_get_user_data(notification));
    if (m_protocol == IdleKind::ExtIdleNotify)
        ext_idle_notification_v1_destroy(reinterpret_cast<ext_idle_notification_v1*>(notification));
    else
        org_kde_kwin_idle_timeout_release(reinterpret_cast<org_kde_kwin_idle_timeout*>(notification));
    notification = nullptr;
    Flush();
}

// Requests are sent now rather than when the toolkit next flushes.
void WaylandIdleWatch::Flush() { wl_display_flush(m_display); }

void WaylandIdleWatch::SetDelay(std::uint32_t delayMs) {
    if (m_delaySet && delayMs == m_idle.DelayMs()) return;
    DestroyNotification(m_delayNotification);
    m_delayNotification = MakeNotification(delayMs, Role::Delay);
    m_idle.Restart(MonotonicTickCount(), delayMs);
    m_delaySet = true;
}

std::optional<std::uint32_t> WaylandIdleWatch::IdleTime() {
    if (!m_delaySet) return std::nullopt;
    return m_idle.IdleTime(MonotonicTickCount());
}

bool WaylandIdleWatch::ArmWake(std::function<void()> onInput) {
    m_onInput = std::move(onInput);
    if (!m_wakeNotification) m_wakeNotification = MakeNotification(kWakeTimeoutMs, Role::Wake);
    return true;
}

void WaylandIdleWatch::DisarmWake() {
    m_onInput = nullptr;
    DestroyNotification(m_wakeNotification);
}

void WaylandIdleWatch::OnIdle(Role role) {
    if (role == Role::Delay) m_idle.OnIdle(MonotonicTickCount());
}

void WaylandIdleWatch::OnResumed() {
    m_idle.OnResumed(MonotonicTickCount());
    // Spent: one call per arming, and the callback may arm again.
    std::function<void()> onInput = std::move(m_onInput);
    m_onInput = nullptr;
    if (onInput) onInput();
}
