// Idle notifications through org_kde_kwin_idle (sway 1.7 offers only this one).

#include <wayland-client.h>

#include "dimmer/wayland/wayland_idle_protocol.h"
#include "kde-idle-client-protocol.h"

namespace {

// The events hand back the user data set in MakeNotification, which has to be an
// IdleNotificationListener for this cast to hold.
IdleNotificationListener* ListenerOf(void* data) {
    return static_cast<IdleNotificationListener*>(data);
}
void Idled(void* data, org_kde_kwin_idle_timeout*) { ListenerOf(data)->OnIdle(); }
void Resumed(void* data, org_kde_kwin_idle_timeout*) { ListenerOf(data)->OnResumed(); }
// Static storage, because each timeout's proxy refers to this table for as long as it lives.
const org_kde_kwin_idle_timeout_listener kListener = {Idled, Resumed};

class KdeIdle : public WaylandIdleProtocol {
public:
    explicit KdeIdle(org_kde_kwin_idle* notifier) : m_notifier(notifier) {}
    // The protocol has no destructor request for its notifier.
    ~KdeIdle() override { wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_notifier)); }
    KdeIdle(const KdeIdle&) = delete;
    KdeIdle& operator=(const KdeIdle&) = delete;

    // Takes the timeout in milliseconds before the seat, as the interface does, while the
    // protocol's own request wants the seat first. The listener is attached before control returns
    // to any event dispatch, so no event of the new timeout is missed.
    wl_proxy* MakeNotification(std::uint32_t timeoutMs, wl_seat* seat,
                               IdleNotificationListener* listener) override {
        org_kde_kwin_idle_timeout* notification =
            org_kde_kwin_idle_get_idle_timeout(m_notifier, seat, timeoutMs);
        org_kde_kwin_idle_timeout_add_listener(notification, &kListener, listener);
        return reinterpret_cast<wl_proxy*>(notification);
    }

    void ReleaseNotification(wl_proxy* notification) override {
        // Release is a request of the protocol: it ends the timeout at the compositor as well as
        // freeing the proxy here.
        org_kde_kwin_idle_timeout_release(
            reinterpret_cast<org_kde_kwin_idle_timeout*>(notification));
    }

private:
    org_kde_kwin_idle* m_notifier;
};

} // namespace

// A null result means this protocol cannot serve the display; on success the notifier passes to
// the new object.
std::unique_ptr<WaylandIdleProtocol> BindKdeIdle(wl_display* display) {
    wl_proxy* notifier = BindWaylandGlobal(display, &org_kde_kwin_idle_interface);
    if (!notifier) return nullptr;
    return std::make_unique<KdeIdle>(reinterpret_cast<org_kde_kwin_idle*>(notifier));
}
