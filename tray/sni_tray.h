#pragma once
// The icon as a StatusNotifierItem: an object on the session bus that a StatusNotifierWatcher
// lists and tray hosts (KDE Plasma, waybar, GNOME's AppIndicator extension) draw, with the menu
// offered through DBusMenu. Every call to another program is asynchronous and bounded.

#include <functional>
#include <gio/gio.h>
#include <string>
#include <wx/icon.h>

#include "tray/dbus_menu.h"
#include "tray/tray_backend.h"

class TrayMenu;

class SniTray : public TrayBackend {
public:
    explicit SniTray(TrayMenu& menu);
    ~SniTray() override;
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    // Called when the watcher refuses the item or does not answer.
    void SetOnRefused(std::function<void()> onRefused) { m_onRefused = std::move(onRefused); }

    // Puts the item and its menu on `bus`; false when they cannot be registered there.
    bool Attach(GDBusConnection* bus);

    // Registers the item with the watcher (again, after a new watcher came).
    void Show(const wxIcon& icon, const wxString& tooltip) override;
    void Hide() override;
    void MenuChanged() override;
    bool IsHosted() const override { return m_registered; }

private:
    static void OnMethodCall(GDBusConnection* bus, const gchar* sender, const gchar* path,
                             const gchar* iface, const gchar* method, GVariant* params,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnGetProperty(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* iface, const gchar* name, GError** error,
                                   gpointer self);
    static void OnRegistered(GObject* source, GAsyncResult* result, gpointer self);
    void Register();
    void Emit(const char* signal);
    GVariant* Pixmaps() const;

    TrayMenu& m_menu;
    DBusMenu m_dbusMenu;
    GDBusConnection* m_bus = nullptr;
    guint m_registration = 0;
    GCancellable* m_cancel;
    bool m_shown = false;
    bool m_registered = false;
    wxIcon m_icon;
    std::string m_tooltip;
    std::function<void()> m_onRefused;
};

// The answer to one call of the item's methods, apart from the bus: a new floating reply, or
// null with `error` set.
GVariant* SniItemAnswer(const char* method, GVariant* params, GError** error);
