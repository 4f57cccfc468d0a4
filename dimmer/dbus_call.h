#pragma once
// Small synchronous D-Bus helpers with short time-outs, so that a hung peer never stalls the tick.

#include <gio/gio.h>

// A reference to the session or system bus, or null when it is not running. The session bus is
// only joined when its address is known: GLib would otherwise launch a bus of its own.
GDBusConnection* ConnectBus(GBusType type);

// Calls a method without starting the service; the reply (to be unreffed) or null on any error.
GVariant* CallDBus(GDBusConnection* bus, const char* name, const char* path, const char* iface,
                   const char* method, GVariant* params, const char* replyType, int timeoutMs);
