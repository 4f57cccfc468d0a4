// Idle notifications through ext-idle-notify-v1 (KWin, and compositors after it).

#include <wayland-client.h>

#include "dimmer/wayland/wayland_idle_protocol.h"
#include "ext-idle-notify-v1-client-protocol.h"

namespace {

// `data` must be the very pointer MakeNotification registered, since the cast from void* is
// unchecked.
IdleNotificationListener* ListenerOf(void* data) {
    return static_cast<IdleNotificationListener*>(data);
}
void Idled(void* data, ext_idle_notification_v1*) { ListenerOf(data)->OnIdle(); }
void Resumed(void* data, ext_idle_notification_v1*) { ListenerOf(data)->OnResumed(); }
// The entries follow the protocol's event order, idled before resumed. The Wayland library keeps
// the table's address rather than a copy, so it needs static storage.
const ext_idle_notification_v1_listener kListener = {Idled, Resumed};

class ExtIdleNotify : public WaylandIdleProtocol {
public:
    explicit ExtIdleNotify(ext_idle_notifier_v1* notifier) : m_notifier(notifier) {}
    ~ExtIdleNotify() override { ext_idle_notifier_v1_destroy(m_notifier); }
    ExtIdleNotify(const ExtIdleNotify&) = delete;
    ExtIdleNotify& operator=(const ExtIdleNotify&) = delete;

    // The result goes out as a plain wl_proxy, so the caller needs no type of this protocol.
    // `listener` is kept as a raw pointer and must outlive the notification.
    wl_proxy* MakeNotification(std::uint32_t timeoutMs, wl_seat* seat,
                               IdleNotificationListener* listener) override {
        ext_idle_notification_v1* notification =
            ext_idle_notifier_v1_get_idle_notification(m_notifier, timeoutMs, seat);
        ext_idle_notification_v1_add_listener(notification, &kListener, listener);
        return reinterpret_cast<wl_proxy*>(notification);
    }

    void ReleaseNotification(wl_proxy* notification) override {
        // Only for a proxy from this class's MakeNotification: the cast back is unchecked.
        ext_idle_notification_v1_destroy(reinterpret_cast<ext_idle_notification_v1*>(notification));
    }

private:
    ext_idle_notifier_v1* m_notifier;
};

} // namespace

// Null when no notifier was bound; otherwise the returned object owns it and destroys it with
// itself.
std::unique_ptr<WaylandIdleProtocol> BindExtIdleNotify(wl_display* display) {
    wl_proxy* notifier = BindWaylandGlobal(display, &ext_idle_notifier_v1_interface);
    if (!notifier) return nullptr;
    return std::make_unique<ExtIdleNotify>(reinterpret_cast<ext_idle_notifier_v1*>(notifier));
}
