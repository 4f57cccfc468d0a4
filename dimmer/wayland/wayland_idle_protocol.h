#pragma once
// A Wayland idle-notification protocol as the idle watch uses it: a notifier bound on the
// toolkit's connection, from which notifications are made ("idle" after a timeout without
// input on a seat, then "resumed" at the next input) and released. One subclass per protocol
// (ext_idle_notifier_v1, org_kde_kwin_idle), each in a file of its own.

#include <cstdint>
#include <memory>

struct wl_display;
struct wl_interface;
struct wl_proxy;
struct wl_seat;

// Told what a notification says; set when the notification is made.
class IdleNotificationListener {
public:
    virtual void OnIdle() = 0;
    virtual void OnResumed() = 0;

protected:
    ~IdleNotificationListener() = default;
};

class WaylandIdleProtocol {
public:
    // Destroys the notifier; the notifications made from it are released first by their owner.
    virtual ~WaylandIdleProtocol() = default;
    // A notification for `timeoutMs` without input on `seat`, telling `listener` (which outlives
    // it); its user data is `listener`.
    virtual wl_proxy* MakeNotification(std::uint32_t timeoutMs, wl_seat* seat,
                                       IdleNotificationListener* listener) = 0;
    virtual void ReleaseNotification(wl_proxy* notification) = 0;
};

// The protocols' notifiers bound on `display`; null when the compositor offers none.
std::unique_ptr<WaylandIdleProtocol> BindExtIdleNotify(wl_display* display);
std::unique_ptr<WaylandIdleProtocol> BindKdeIdle(wl_display* display);

// The first global of `interface` (version 1) bound from a registry read on a queue of its own,
// so that no event of the toolkit's is dispatched from here; the proxy reports on the display's
// default queue. Null when there is none.
wl_proxy* BindWaylandGlobal(wl_display* display, const wl_interface* interface);
