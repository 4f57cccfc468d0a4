/*
 * Asks three desktop services over D-Bus whether a program keeps the display on. The GNOME and KDE
 * queries share one helper that sends a flag value and reads back a boolean, while the logind
 * query fetches a property and searches its text for a word. A false return leaves `inhibited`
 * untouched, so the return value has to be tested first.
 */
#include "dimmer/inhibit/display_inhibitors.h"

#include <cstring>

#include "base/dbus_call.h"

namespace {

// Each peer gets a short time-out: the whole query stays well inside the second after which a
// held display is asked again.
constexpr int kTimeoutMs = 150;

bool QueryBool(GDBusConnection* bus, const char* name, const char* path, const char* iface,
               const char* method, guint32 flags, bool& result) {
    GVariant* reply = CallDBus(bus, name, path, iface, method, g_variant_new("(u)", flags), "(b)",
                               kTimeoutMs);
    if (!reply) return false;
    gboolean value = FALSE;
    g_variant_get(reply, "(b)", &value);
    g_variant_unref(reply);
    result = value;
    return true;
}

} // namespace

// Compares whole entries: for "idle", the list "sleep:idle" matches at its second entry, while
// "idle-x" fails on length, 6 against 4. A null or empty list holds nothing.
bool ColonListContains(const char* list, const char* what) {
    const size_t len = std::strlen(what);
    for (const char* p = list; p && *p;) {
        const char* end = std::strchr(p, ':');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == len && std::strncmp(p, what, len) == 0) return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

bool QueryGnomeIdleInhibited(GDBusConnection* sessionBus, bool& inhibited) {
    return QueryBool(sessionBus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                     "org.gnome.SessionManager", "IsInhibited", 8, inhibited);
}

bool QueryKdeScreenInhibited(GDBusConnection* sessionBus, bool& inhibited) {
    return QueryBool(sessionBus, "org.kde.Solid.PowerManagement.PolicyAgent",
                     "/org/kde/Solid/PowerManagement/PolicyAgent",
                     "org.kde.Solid.PowerManagement.PolicyAgent", "HasInhibition", 4, inhibited);
}

bool QueryLogindIdleInhibited(GDBusConnection* systemBus, bool& inhibited) {
    GVariant* reply = CallDBus(systemBus, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.login1.Manager",
                                             "BlockInhibited"),
                               "(v)", kTimeoutMs);
    if (!reply) return false;
    GVariant* value = nullptr;
    // Unpacking "v" gives a reference of its own, released separately from the reply.
    g_variant_get(reply, "(v)", &value);
    // A variant can hold any type, and g_variant_get_string needs a string; another type counts as
    // no answer rather than as not inhibited.
    const bool isString = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING);
    if (isString) inhibited = ColonListContains(g_variant_get_string(value, nullptr), "idle");
    g_variant_unref(value);
    g_variant_unref(reply);
    return isString;
}
