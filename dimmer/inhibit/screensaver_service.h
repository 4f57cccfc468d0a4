#pragma once
// The inhibition half of the org.freedesktop.ScreenSaver service, for desktops that have none
// (Openbox, i3, Fluxbox, LXDE, many XFCE set-ups): browsers and video players call
// Inhibit/UnInhibit there to keep the screen on. The name is asked for only once the session has
// settled and only while nobody owns it, and it is let go to any program that asks to replace
// it: a desktop's own screen saver or power manager always wins.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <gio/gio.h>

#include "base/dbus_call.h"
#include "dimmer/inhibition_table.h"

class ScreenSaverService {
public:
    // How long after start-up the name is first asked for: the desktop's own services start in
    // that time.
    static constexpr unsigned kSettleSeconds = 30;

    // Serves on the connection `sessionBus` holds once the session has settled; it must outlive
    // the service.
    explicit ScreenSaverService(AsyncBus& sessionBus);
    ~ScreenSaverService();
    ScreenSaverService(const ScreenSaverService&) = delete;
    ScreenSaverService& operator=(const ScreenSaverService&) = delete;

    // True while this program owns the name and some caller holds an inhibition.
    bool IsInhibited() const { return m_owner && !m_table.Empty(); }
    // `onChange` is called from the event loop after each change of IsInhibited().
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    static gboolean OnSettled(gpointer self);
    void Serve(GDBusConnection* bus);
    static void OnNameVanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnNameAcquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnNameLost(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnCallerVanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* iface, const gchar* method, GVariant* params,
                             GDBusMethodInvocation* invocation, gpointer self);

    void ForgetCaller(const std::string& caller);
    void DropAll();
    // Tells m_onChange when IsInhibited() is no longer `before`.
    void TellChange(bool before);

    AsyncBus& m_sessionBus;
    InhibitionTable m_table;
    std::map<std::string, guint> m_callerWatches;  // one name watch per caller holding any
    guint m_settleSource = 0;
    GDBusConnection* m_bus = nullptr;
    guint m_objectIds[2] = {0, 0};
    guint m_nameWatch = 0;
    guint m_ownId = 0;
    bool m_owner = false;
    std::function<void()> m_onChange;
};

// The answer to one call of the service's methods by `caller` (its unique bus name), apart from
// the bus: a new floating reply, or null with `error` set. Inhibit and UnInhibit change `table`.
GVariant* ScreenSaverAnswer(InhibitionTable& table, const char* method, GVariant* params,
                            const std::string& caller, GError** error);
