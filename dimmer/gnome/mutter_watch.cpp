#include "dimmer/gnome/mutter_watch.h"

namespace {

const char kMonitorName[] = "org.gnome.Mutter.IdleMonitor";
const char kMonitorPath[] = "/org/gnome/Mutter/IdleMonitor/Core";
const char kMonitorIface[] = "org.gnome.Mutter.IdleMonitor";
const int kCallTimeoutMs = 1000;

void RemoveWatch(GDBusConnection* bus, guint32 id) {
    if (!bus || id == 0) return;
    g_dbus_connection_call(bus, kMonitorName, kMonitorPath, kMonitorIface, "RemoveWatch",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kCallTimeoutMs, nullptr, nullptr, nullptr);
}

} // namespace

// Joined now, in the background, so that the first watch finds the bus ready.
MutterWatch::MutterWatch(Kind kind) : m_kind(kind) {
    m_bus.SetOnJoined([this](GDBusConnection* bus) { OnJoined(bus); });
    m_bus.Get();
}

MutterWatch::~MutterWatch() {
    Remove();
    m_bus.SetOnJoined(nullptr);
    if (m_adding) m_adding->owner = nullptr;
    Unsubscribe();
}

bool MutterWatch::Add(std::uint32_t intervalMs, std::function<void()> onFire) {
    m_onFire = std::move(onFire);
    m_intervalMs = m_kind == Kind::Idle ? intervalMs : 0;
    GDBusConnection* bus = m_bus.Get();
    // Added once the bus is joined.
    if (!bus) return m_bus.Joining();
    if (bus != m_subscribed) Subscribe(bus);
    // A watch asked for or in place for this interval serves the new callback too.
    if (m_adding || (m_watchId != 0 && m_watchedMs == m_intervalMs)) return true;
    RemoveWatch(m_subscribed, m_watchId);
    m_watchId = 0;
    RequestAdd(bus);
    return true;
}

void MutterWatch::Remove() {
    m_onFire = nullptr;
    RemoveWatch(m_subscribed, m_watchId);
    m_watchId = 0;
}

void MutterWatch::OnJoined(GDBusConnection* bus) {
    if (!bus || !m_onFire || m_adding || m_watchId != 0) return;
    Subscribe(bus);
    RequestAdd(bus);
}

void MutterWatch::RequestAdd(GDBusConnection* bus) {
    m_adding = new PendingAdd{this, m_intervalMs};
    GVariant* params = m_kind == Kind::Idle ? g_variant_new("(t)", guint64{m_intervalMs}) : nullptr;
    const char* method = m_kind == Kind::Idle ? "AddIdleWatch" : "AddUserActiveWatch";
    g_dbus_connection_call(bus, kMonitorName, kMonitorPath, kMonitorIface, method, params,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs,
                           nullptr, &MutterWatch::OnAdded, m_adding);
}

void MutterWatch::OnAdded(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingAdd*>(data);
    MutterWatch* self = pending->owner;
    const std::uint32_t intervalMs = pending->intervalMs;
    delete pending;
    auto* bus = G_DBUS_CONNECTION(source);
    GVariant* reply = g_dbus_connection_call_finish(bus, result, nullptr);
    guint32 id = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
    }
    if (self) self->m_adding = nullptr;
    // No monitor: nothing fires.
    if (id == 0) return;
    // Removed (or gone) while the watch was being made.
    if (!self || !self->m_onFire) {
        RemoveWatch(bus, id);
        return;
    }
    self->m_watchId = id;
    self->m_watchedMs = intervalMs;
    // Asked for another interval meanwhile.
    if (intervalMs != self->m_intervalMs) self->Add(self->m_intervalMs, self->m_onFire);
}

void MutterWatch::Subscribe(GDBusConnection* bus) {
    Unsubscribe();
    // Only the monitor's own signals: another program's "WatchFired" could end a dimming.
    m_subscription = g_dbus_connection_signal_subscribe(
        bus, kMonitorName, kMonitorIface, "WatchFired", kMonitorPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &MutterWatch::OnWatchFired, this, nullptr);
    m_subscribed = G_DBUS_CONNECTION(g_object_ref(bus));
}

void MutterWatch::Unsubscribe() {
    if (!m_subscribed) return;
    g_dbus_connection_signal_unsubscribe(m_subscribed, m_subscription);
    g_object_unref(m_subscribed);
    m_subscribed = nullptr;
    m_subscription = 0;
    m_watchId = 0;
}

void MutterWatch::OnWatchFired(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                               const gchar* /*path*/, const gchar* /*iface*/,
                               const gchar* /*signal*/, GVariant* params, gpointer data) {
    auto* self = static_cast<MutterWatch*>(data);
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(u)"))) return;
    guint32 id = 0;
    g_variant_get(params, "(u)", &id);
    if (id == 0 || id != self->m_watchId) return;
    // A user-active watch is spent once fired.
    if (self->m_kind == Kind::UserActive) self->m_watchId = 0;
    // A copy: the callback may add again or remove.
    std::function<void()> onFire = self->m_onFire;
    if (onFire) onFire();
}
