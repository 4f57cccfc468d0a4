/*
 * Reads the idle time with one call that waits for its reply, and leaves `idleMs` untouched when
 * none comes.
 */
#include "dimmer/gnome/mutter_idle_time.h"

#include "base/dbus_call.h"

bool QueryMutterIdleTime(GDBusConnection* sessionBus, std::uint32_t& idleMs) {
    GVariant* reply = CallDBus(sessionBus, "org.gnome.Mutter.IdleMonitor",
                               "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
                               "GetIdletime", nullptr, "(t)", 200);
    if (!reply) return false;
    guint64 idle = 0;
    g_variant_get(reply, "(t)", &idle);
    g_variant_unref(reply);
    // Capped, not cut: 4294967296 ms would otherwise wrap to 0, as if input had just come.
    idleMs = idle > G_MAXUINT32 ? G_MAXUINT32 : static_cast<std::uint32_t>(idle);
    return true;
}
