// Input wake-up from GNOME's idle monitor: a user-active watch fires once, at the next input of
// any device, whichever window it goes to. Under XWayland the X server's own idle counter sees
// only X programs' input, so a key typed into a Wayland window would otherwise be noticed only
// at the next once-a-second check. Everything is asynchronous: arming never waits on the bus.

#include "base/dbus_call.h"
#include "dimmer/input_wake.h"

namespace {

const char kMonitorName[] = "org.gnome.Mutter.IdleMonitor";
const char kMonitorPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
const char kMonitorIface[] = "org.gnome.Mutter.IdleMonitor";
const int kCallTimeoutMs = 1000;

class MutterInputWake : public InputWake {
public:
    // Joined now, in the background, so that the first dimming finds the bus ready.
    MutterInputWake() { m_bus.Get(); }
    ~MutterInputWake() override {
        Disarm();
        if (m_adding) m_adding->owner = nullptr;
        Unsubscribe();
    }
    MutterInputWake(const MutterInputWake&) = delete;
    MutterInputWake& operator=(const MutterInputWake&) = delete;

    bool Arm(std::function<void()> onInput) override {
        GDBusConnection* bus = m_bus.Get();
        if (!bus) return false;
        if (bus != m_subscribed) Subscribe(bus);
        m_onInput = std::move(onInput);
        // A watch asked for or in place serves the new callback too.
        if (m_watchId != 0 || m_adding) return true;
        m_adding = new PendingAdd{this};
        g_dbus_connection_call(bus, kMonitorName, kMonitorPath, kMonitorIface, "AddUserActiveWatch",
                               nullptr, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               kCallTimeoutMs, nullptr, &MutterInputWake::OnAdded, m_adding);
        return true;
    }

    void Disarm() override {
        m_onInput = nullptr;
        if (m_watchId != 0) {
            RemoveWatch(m_subscribed, m_watchId);
            m_watchId = 0;
        }
    }

private:
    // Outlives its MutterInputWake when the reply comes after it is gone: the owner is then
    // cleared.
    struct PendingAdd {
        MutterInputWake* owner;
    };

    static void RemoveWatch(GDBusConnection* bus, guint32 id) {
        if (!bus) return;
        g_dbus_connection_call(bus, kMonitorName, kMonitorPath, kMonitorIface, "RemoveWatch",
                               g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               kCallTimeoutMs, nullptr, nullptr, nullptr);
    }

    static void OnAdded(GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<PendingAdd*>(data);
        MutterInputWake* self = pending->owner;
        delete pending;
        auto* bus = G_DBUS_CONNECTION(source);
        GVariant* reply = g_dbus_connection_call_finish(bus, result, nullptr);
        guint32 id = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &id);
            g_variant_unref(reply);
        }
        if (self) self->m_adding = nullptr;
        // No monitor: the once-a-second check is left.
        if (id == 0) return;
        // Disarmed (or gone) while the watch was being made.
        if (!self || !self->m_onInput) {
            RemoveWatch(bus, id);
            return;
        }
        self->m_watchId = id;
    }

    void Subscribe(GDBusConnection* bus) {
        Unsubscribe();
        // Only the monitor's own signals: another program's "WatchFired" could end a dimming.
        m_subscription = g_dbus_connection_signal_subscribe(
            bus, kMonitorName, kMonitorIface, "WatchFired", kMonitorPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &MutterInputWake::OnWatchFired, this, nullptr);
        m_subscribed = G_DBUS_CONNECTION(g_object_ref(bus));
    }

    void Unsubscribe() {
        if (!m_subscribed) return;
        g_dbus_connection_signal_unsubscribe(m_subscribed, m_subscription);
        g_object_unref(m_subscribed);
        m_subscribed = nullptr;
        m_subscription = 0;
        m_watchId = 0;
    }

    static void OnWatchFired(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                             const gchar* /*path*/, const gchar* /*iface*/, const gchar* /*signal*/,
                             GVariant* params, gpointer data) {
        auto* self = static_cast<MutterInputWake*>(data);
        if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(u)"))) return;
        guint32 id = 0;
        g_variant_get(params, "(u)", &id);
        if (id == 0 || id != self->m_watchId) return;
        // A user-active watch is spent once fired: one call per arming, and the callback may
        // arm again.
        self->m_watchId = 0;
        std::function<void()> onInput = std::move(self->m_onInput);
        self->m_onInput = nullptr;
        if (onInput) onInput();
    }

    AsyncBus m_bus{G_BUS_TYPE_SESSION};
    GDBusConnection* m_subscribed = nullptr;
    guint m_subscription = 0;
    guint32 m_watchId = 0;
    PendingAdd* m_adding = nullptr;
    std::function<void()> m_onInput;
};

} // namespace

std::unique_ptr<InputWake> MakeMutterInputWake() { return std::make_unique<MutterInputWake>(); }
