#pragma once
// Idle notifications from a Wayland compositor (ext-idle-notify-v1, or org_kde_kwin_idle where
// only that is offered), on the toolkit's own Wayland connection and seat: their events are
// dispatched by the toolkit's event loop.
//
// One notification watches for the current delay and is made anew when the delay changes; its
// "idle" is the idle alarm of these sessions. A
// second, short one is made while a wake-up is armed: it goes idle a moment after the last
// input, so that the next input brings "resumed" even when the delay has not passed (after
// "Dim Now").

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "dimmer/idle_system.h"
#include "dimmer/wayland/notified_idle.h"
#include "dimmer/wayland/wayland_idle_protocol.h"

// The idle systems of the two protocols; null when the toolkit's display is not a Wayland one or
// the compositor lacks the protocol.
std::unique_ptr<IdleSystem> MakeExtIdleNotifySystem();
std::unique_ptr<IdleSystem> MakeKdeIdleSystem();

class WaylandIdleWatch : public IdleSystem {
public:
    // The protocol's notifier, bound by `bind` on the toolkit's connection; null when the
    // toolkit's display is not a Wayland one or `bind` finds no notifier.
    static std::unique_ptr<WaylandIdleWatch> Open(
        std::unique_ptr<WaylandIdleProtocol> (*bind)(wl_display* display));
    ~WaylandIdleWatch() override;
    WaylandIdleWatch(const WaylandIdleWatch&) = delete;
    WaylandIdleWatch& operator=(const WaylandIdleWatch&) = delete;

    // Watches for `delayMs` from now on (nothing changes when it is the delay already watched),
    // and calls `onIdle` each time its notification says "idle". Always true.
    bool WatchDelay(std::uint32_t delayMs, std::function<void()> onIdle) override;
    void StopWatching() override;
    // Nothing until a delay is watched.
    std::optional<std::uint32_t> IdleTime() override;

    // `onInput` once, at the next "resumed" of either notification.
    bool ArmWake(std::function<void()> onInput) override;
    void DisarmWake() override;

    // Notification events, from the protocols' listeners.
    enum class Role { Delay, Wake };
    void OnIdle(Role role);
    void OnResumed();

private:
    WaylandIdleWatch(std::unique_ptr<WaylandIdleProtocol> protocol, wl_display* display,
                     wl_seat* seat);
    wl_proxy* MakeNotification(std::uint32_t timeoutMs, Role role);
    void DestroyNotification(wl_proxy*& notification);
    void Flush();
    static int OnIdleSettled(void* self);

    std::unique_ptr<WaylandIdleProtocol> m_protocol;
    wl_seat* m_seat;
    wl_display* m_display;
    wl_proxy* m_delayNotification = nullptr;
    wl_proxy* m_wakeNotification = nullptr;
    bool m_delaySet = false;
    NotifiedIdle m_idle;
    std::function<void()> m_onInput;
    std::function<void()> m_onIdle;
    // The call that acts on an "idle" once the events queued with it have been read.
    unsigned m_idleSettled = 0;
};
