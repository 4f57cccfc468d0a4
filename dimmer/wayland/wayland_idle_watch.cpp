#include "dimmer/wayland/wayland_idle_watch.h"

#include <algorithm>

#include <gdk/gdk.h>
#include <gdk/gdkwayland.h>
#include <glib.h>
#include <wayland-client.h>

#include "base/monotonic_clock.h"

namespace {

// How soon after the last input the wake-up's notification goes idle, so that the input after
// brings "resumed": longer than the gap between a key's press and its release, so that the
// release of the key that chose "Dim Now" does not count as the next input.
constexpr std::uint32_t kWakeTimeoutMs = 100;

// Each notification carries its role; the tag is the notification's user data.
class NotificationTag final : public IdleNotificationListener {
public:
    NotificationTag(WaylandIdleWatch* watch, WaylandIdleWatch::Role role)
        : m_watch(watch), m_role(role) {}
    void OnIdle() override { m_watch->OnIdle(m_role); }
    void OnResumed() override { m_watch->OnResumed(); }

private:
    WaylandIdleWatch* m_watch;
    WaylandIdleWatch::Role m_role;
};

} // namespace

std::unique_ptr<IdleSystem> MakeExtIdleNotifySystem() {
    return WaylandIdleWatch::Open(BindExtIdleNotify);
}

std::unique_ptr<IdleSystem> MakeKdeIdleSystem() { return WaylandIdleWatch::Open(BindKdeIdle); }

std::unique_ptr<WaylandIdleWatch> WaylandIdleWatch::Open(
    std::unique_ptr<WaylandIdleProtocol> (*bind)(wl_display* display)) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
    GdkSeat* gdkSeat = gdk_display_get_default_seat(display);
    if (!gdkSeat) return nullptr;
    wl_seat* seat = gdk_wayland_seat_get_wl_seat(gdkSeat);
    wl_display* wlDisplay = gdk_wayland_display_get_wl_display(display);
    if (!seat) return nullptr;
    std::unique_ptr<WaylandIdleProtocol> bound = bind(wlDisplay);
    if (!bound) return nullptr;
    return std::unique_ptr<WaylandIdleWatch>(
        new WaylandIdleWatch(std::move(bound), wlDisplay, seat));
}

WaylandIdleWatch::WaylandIdleWatch(std::unique_ptr<WaylandIdleProtocol> protocol,
                                   wl_display* display, wl_seat* seat)
    : m_protocol(std::move(protocol)), m_seat(seat), m_display(display) {}

WaylandIdleWatch::~WaylandIdleWatch() {
    if (m_idleSettled) g_source_remove(m_idleSettled);
    m_onInput = nullptr;
    m_onIdle = nullptr;
    DestroyNotification(m_wakeNotification);
    DestroyNotification(m_delayNotification);
    m_protocol.reset();
    Flush();
}

wl_proxy* WaylandIdleWatch::MakeNotification(std::uint32_t timeoutMs, Role role) {
    wl_proxy* notification =
        m_protocol->MakeNotification(timeoutMs, m_seat, new NotificationTag(this, role));
    Flush();
    return notification;
}

void WaylandIdleWatch::DestroyNotification(wl_proxy*& notification) {
    if (!notification) return;
    delete static_cast<NotificationTag*>(
        static_cast<IdleNotificationListener*>(wl_proxy_get_user_data(notification)));
    m_protocol->ReleaseNotification(notification);
    notification = nullptr;
    Flush();
}

// Requests are sent now rather than when the toolkit next flushes.
void WaylandIdleWatch::Flush() { wl_display_flush(m_display); }

bool WaylandIdleWatch::WatchDelay(std::uint32_t delayMs, std::function<void()> onIdle) {
    m_onIdle = std::move(onIdle);
    if (m_delaySet && delayMs == m_idle.DelayMs()) return true;
    DestroyNotification(m_delayNotification);
    // Compositors time their notifications with coarse timers (KWin's may fire a few
    // milliseconds, up to a few percent, early) and the screen must never dim before the delay:
    // the notification is asked for a little after it, 5 % of the delay and at most a second.
    const std::uint32_t guardMs = std::min<std::uint32_t>(delayMs / 20, 1000);
    m_delayNotification = MakeNotification(delayMs + guardMs, Role::Delay);
    m_idle.Restart(MonotonicTickCount(), delayMs);
    m_delaySet = true;
    return true;
}

void WaylandIdleWatch::StopWatching() { m_onIdle = nullptr; }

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
    if (role != Role::Delay) return;
    m_idle.OnIdle(MonotonicTickCount());
    // After a stall (the program stopped, or swapped out) the compositor's events come in one
    // batch: an "idle" followed by the "resumed" of input during the stall. What counts is the
    // state once the batch is read, so the call waits for the toolkit to finish dispatching it.
    if (!m_idleSettled)
        m_idleSettled = g_idle_add_full(G_PRIORITY_DEFAULT, OnIdleSettled, this, nullptr);
}

int WaylandIdleWatch::OnIdleSettled(void* self) {
    auto* watch = static_cast<WaylandIdleWatch*>(self);
    watch->m_idleSettled = 0;
    if (!watch->m_idle.IsIdle()) return G_SOURCE_REMOVE;
    // A copy: the callback may watch again.
    std::function<void()> onIdle = watch->m_onIdle;
    if (onIdle) onIdle();
    return G_SOURCE_REMOVE;
}

void WaylandIdleWatch::OnResumed() {
    m_idle.OnResumed(MonotonicTickCount());
    // Spent: one call per arming, and the callback may arm again.
    std::function<void()> onInput = std::move(m_onInput);
    m_onInput = nullptr;
    if (onInput) onInput();
}
