#include "base/dbus_call.h"

namespace {

// The session bus is only joined when its address is known: GLib would otherwise launch a bus
// of its own. The system bus is at a fixed place.
bool BusAddressKnown(GBusType type) {
    if (type != G_BUS_TYPE_SESSION || g_getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    const bool present = g_file_test(socket, G_FILE_TEST_EXISTS);
    g_free(socket);
    return present;
}

} // namespace

AsyncBus::~AsyncBus() {
    if (m_attempt) m_attempt->owner = nullptr;
    if (m_bus) g_object_unref(m_bus);
}

GDBusConnection* AsyncBus::Get() {
    if (m_bus && g_dbus_connection_is_closed(m_bus)) {
        g_object_unref(m_bus);
        m_bus = nullptr;
    }
    if (!m_bus && !m_attempt && BusAddressKnown(m_type)) {
        // GLib joins the bus on a worker thread and reports back through the main loop.
        m_attempt = new Attempt{this};
        g_bus_get(m_type, nullptr, &AsyncBus::OnJoined, m_attempt);
    }
    return m_bus;
}

void AsyncBus::OnJoined(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    auto* attempt = static_cast<Attempt*>(data);
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    // Losing a bus is no reason for this program to end.
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    if (attempt->owner) {
        AsyncBus* owner = attempt->owner;
        owner->m_bus = bus;
        owner->m_attempt = nullptr;
        if (owner->m_onJoined) owner->m_onJoined(bus);
    } else if (bus) {
        g_object_unref(bus);
    }
    delete attempt;
}

GVariant* CallDBus(GDBusConnection* bus, const char* name, const char* path, const char* iface,
                   const char* method, GVariant* params, const char* replyType, int timeoutMs) {
    if (!bus) {
        if (params) g_variant_unref(g_variant_ref_sink(params));
        return nullptr;
    }
    return g_dbus_connection_call_sync(bus, name, path, iface, method, params,
                                       G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr,
                                       nullptr);
}
