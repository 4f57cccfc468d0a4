/*
 * Joins a message bus and makes blocking method calls on it, turning failures into null without
 * error detail; a null connection may be passed straight on to the call.
 */
#include "dimmer/dbus_call.h"

GDBusConnection* ConnectBus(GBusType type) {
    if (type == G_BUS_TYPE_SESSION && !g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtime = g_getenv("XDG_RUNTIME_DIR");
        if (!runtime) return nullptr;
        // With XDG_RUNTIME_DIR=/run/user/1000 this tests /run/user/1000/bus.
        gchar* socket = g_build_filename(runtime, "bus", nullptr);
        const bool present = g_file_test(socket, G_FILE_TEST_EXISTS);
        g_free(socket);
        if (!present) return nullptr;
    }
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, nullptr);
    // Losing a bus is no reason for this program to end.
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

GVariant* CallDBus(GDBusConnection* bus, const char* name, const char* path, const char* iface,
                   const char* method, GVariant* params, const char* replyType, int timeoutMs) {
    if (!bus) {
        // A floating params is normally consumed by the call; sinking and dropping it here frees
        // it likewise, while a reference the caller owns survives.
        if (params) g_variant_unref(g_variant_ref_sink(params));
        return nullptr;
    }
    return g_dbus_connection_call_sync(bus, name, path, iface, method, params,
                                       G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr,
                                       nullptr);
}
