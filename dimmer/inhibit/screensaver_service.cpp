#include "dimmer/inhibit/screensaver_service.h"

namespace {

constexpr char kName[] = "org.freedesktop.ScreenSaver";
// Browsers call one path, video players the other.
constexpr const char* kPaths[2] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

constexpr char kIntrospection[] =
    "<node>"
    "  <interface name='org.freedesktop.ScreenSaver'>"
    "    <method name='Inhibit'>"
    "      <arg name='application_name' type='s' direction='in'/>"
    "      <arg name='reason_for_inhibit' type='s' direction='in'/>"
    "      <arg name='cookie' type='u' direction='out'/>"
    "    </method>"
    "    <method name='UnInhibit'>"
    "      <arg name='cookie' type='u' direction='in'/>"
    "    </method>"
    "  </interface>"
    "</node>";

GDBusInterfaceInfo* InterfaceInfo() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node ? node->interfaces[0] : nullptr;
}

ScreenSaverService* Self(gpointer data) { return static_cast<ScreenSaverService*>(data); }

} // namespace

ScreenSaverService::ScreenSaverService(AsyncBus& sessionBus)
    : m_sessionBus(sessionBus), m_table(g_random_int()) {
    m_settleSource = g_timeout_add_seconds(kSettleSeconds, &ScreenSaverService::OnSettled, this);
}

ScreenSaverService::~ScreenSaverService() {
    if (m_settleSource) g_source_remove(m_settleSource);
    DropAll();
    if (m_ownId) g_bus_unown_name(m_ownId);
    if (m_nameWatch) g_bus_unwatch_name(m_nameWatch);
    for (guint id : m_objectIds)
        if (id) g_dbus_connection_unregister_object(m_bus, id);
    if (m_bus) g_object_unref(m_bus);
}

gboolean ScreenSaverService::OnSettled(gpointer data) {
    ScreenSaverService* self = Self(data);
    // Without a session bus (yet) there is nobody to serve: asked again a little later.
    GDBusConnection* bus = self->m_sessionBus.Get();
    if (!bus) return G_SOURCE_CONTINUE;
    self->m_settleSource = 0;
    self->Serve(bus);
    return G_SOURCE_REMOVE;
}

void ScreenSaverService::Serve(GDBusConnection* bus) {
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    static const GDBusInterfaceVTable vtable = {&ScreenSaverService::OnMethodCall, nullptr,
                                                nullptr, {}};
    for (int i = 0; i < 2; ++i)
        m_objectIds[i] = g_dbus_connection_register_object(bus, kPaths[i], InterfaceInfo(),
                                                           &vtable, this, nullptr, nullptr);
    // Asked for whenever it has no owner: now if nobody has it, and again after an owner that
    // took it over has left.
    m_nameWatch = g_bus_watch_name_on_connection(bus, kName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 nullptr, &ScreenSaverService::OnNameVanished,
                                                 this, nullptr);
}

void ScreenSaverService::OnNameVanished(GDBusConnection* bus, const gchar* /*name*/,
                                        gpointer data) {
    ScreenSaverService* self = Self(data);
    if (self->m_ownId) return;
    // Not queued: if someone gets there first, it keeps the name and this program waits for it
    // to leave. Replaceable: whoever asks to replace it gets it.
    self->m_ownId = g_bus_own_name_on_connection(
        bus, kName,
        static_cast<GBusNameOwnerFlags>(G_BUS_NAME_OWNER_FLAGS_ALLOW_REPLACEMENT |
                                        G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE),
        &ScreenSaverService::OnNameAcquired, &ScreenSaverService::OnNameLost, self, nullptr);
}

void ScreenSaverService::OnNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
    Self(data)->m_owner = true;
}

void ScreenSaverService::OnNameLost(GDBusConnection*, const gchar*, gpointer data) {
    ScreenSaverService* self = Self(data);
    const bool before = self->IsInhibited();
    // Taken over, or never had: the callers now talk to the new owner, which cannot be told
    // about inhibitions made here, so they end with the ownership.
    self->m_owner = false;
    self->DropAll();
    if (self->m_ownId) {
        g_bus_unown_name(self->m_ownId);
        self->m_ownId = 0;
    }
    self->TellChange(before);
}

void ScreenSaverService::OnMethodCall(GDBusConnection*, const gchar* sender, const gchar*,
                                      const gchar*, const gchar* method, GVariant* params,
                                      GDBusMethodInvocation* invocation, gpointer data) {
    ScreenSaverService* self = Self(data);
    if (!self->m_owner || !sender) {
        g_dbus_method_invocation_return_dbus_error(invocation,
                                                   "org.freedesktop.DBus.Error.ServiceUnknown",
                                                   "This program does not serve the screen saver");
        return;
    }
    const bool before = self->IsInhibited();
    GError* error = nullptr;
    GVariant* reply = ScreenSaverAnswer(self->m_table, method, params, sender, &error);
    // The caller's leaving the bus ends its inhibitions: a crashed player must not keep the
    // screen on for ever. A caller already gone is reported at once.
    const bool holds = self->m_table.Holds(sender);
    if (holds && !self->m_callerWatches.count(sender)) {
        self->m_callerWatches[sender] = g_bus_watch_name_on_connection(
            self->m_bus, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            &ScreenSaverService::OnCallerVanished, self, nullptr);
    } else if (!holds) {
        self->ForgetCaller(sender);
    }
    if (reply) {
        g_dbus_method_invocation_return_value(invocation, reply);
    } else {
        g_dbus_method_invocation_return_gerror(invocation, error);
        g_error_free(error);
    }
    self->TellChange(before);
}

GVariant* ScreenSaverAnswer(InhibitionTable& table, const char* method, GVariant* params,
                            const std::string& caller, GError** error) {
    if (g_strcmp0(method, "Inhibit") == 0) {
        const std::uint32_t cookie = table.Add(caller);
        if (cookie) return g_variant_new("(u)", cookie);
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED, "Too many inhibitions");
        return nullptr;
    }
    if (g_strcmp0(method, "UnInhibit") == 0) {
        guint32 cookie = 0;
        g_variant_get(params, "(u)", &cookie);
        if (table.Remove(caller, cookie) == InhibitionTable::RemoveResult::Removed)
            return g_variant_new("()");
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such inhibition");
        return nullptr;
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    return nullptr;
}

void ScreenSaverService::OnCallerVanished(GDBusConnection*, const gchar* name, gpointer data) {
    ScreenSaverService* self = Self(data);
    const std::string caller = name;  // `name` belongs to the watch that is ended here
    const bool before = self->IsInhibited();
    self->m_table.RemoveCaller(caller);
    self->ForgetCaller(caller);
    self->TellChange(before);
}

void ScreenSaverService::ForgetCaller(const std::string& caller) {
    auto it = m_callerWatches.find(caller);
    if (it == m_callerWatches.end()) return;
    const guint watch = it->second;
    m_callerWatches.erase(it);
    g_bus_unwatch_name(watch);
}

void ScreenSaverService::DropAll() {
    m_table.Clear();
    while (!m_callerWatches.empty()) ForgetCaller(m_callerWatches.begin()->first);
}

void ScreenSaverService::TellChange(bool before) {
    if (IsInhibited() == before || !m_onChange) return;
    // A copy: the callee may set another.
    std::function<void()> onChange = m_onChange;
    onChange();
}
