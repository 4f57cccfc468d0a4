#pragma once
// One watch of GNOME's idle monitor (org.gnome.Mutter.IdleMonitor) over the session bus: it sees
// input to Wayland and X windows alike, which XWayland's own idle counter does not. Everything
// is asynchronous: adding a watch never waits on the bus, and a watch asked for before the bus
// is joined is added once it is.

#include <cstdint>
#include <functional>

#include "base/dbus_call.h"

class MutterWatch {
public:
    enum class Kind {
        UserActive,  // fires once, at the next input; the monitor then drops it
        Idle,        // fires each time the idle time reaches the interval
    };

    explicit MutterWatch(Kind kind);
    ~MutterWatch();
    MutterWatch(const MutterWatch&) = delete;
    MutterWatch& operator=(const MutterWatch&) = delete;

    // Calls `onFire` from the event loop when the watch fires (`intervalMs` for an idle watch);
    // a watch for another interval is replaced. False only when there is no session bus.
    bool Add(std::uint32_t intervalMs, std::function<void()> onFire);
    // No call follows; the monitor is told to drop the watch.
    void Remove();

private:
    // Outlives its MutterWatch when the reply comes after it is gone: the owner is then cleared.
    struct PendingAdd {
        MutterWatch* owner;
        std::uint32_t intervalMs;
    };

    void RequestAdd(GDBusConnection* bus);
    void OnJoined(GDBusConnection* bus);
    static void OnAdded(GObject* source, GAsyncResult* result, gpointer data);
    void Subscribe(GDBusConnection* bus);
    void Unsubscribe();
    static void OnWatchFired(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* iface, const gchar* signal, GVariant* params,
                             gpointer data);

    Kind m_kind;
    AsyncBus m_bus{G_BUS_TYPE_SESSION};
    GDBusConnection* m_subscribed = nullptr;
    guint m_subscription = 0;
    guint32 m_watchId = 0;
    std::uint32_t m_watchedMs = 0;  // the interval of m_watchId
    std::uint32_t m_intervalMs = 0;  // the interval asked for
    PendingAdd* m_adding = nullptr;
    std::function<void()> m_onFire;
};
