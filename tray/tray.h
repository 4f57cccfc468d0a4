#pragma once
// The program's tray icon and menu, shown the way the desktop wants it: as a
// StatusNotifierItem whenever a StatusNotifierWatcher is on the session bus, in the X11 system
// tray (XEmbed) otherwise, and nowhere on a Wayland display without a watcher, where no XEmbed
// tray can exist. The choice is made here alone, at start-up and again whenever a watcher comes
// or goes, and each choice is named on stderr.

#include <gio/gio.h>
#include <wx/icon.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "base/dbus_call.h"
#include "tray/missing_tray_notice.h"
#include "tray/xembed_tray_icon.h"
#include "tray/sni_tray.h"
#include "tray/tray_menu.h"

struct Settings;
class TrayCommands;

class Tray {
public:
    // Shows the program's icon, with the menu of `commands`; the menu shows `settings`, which
    // outlive the tray. `executable` is what "Start Automatically" starts.
    Tray(TrayCommands& commands, const Settings& settings, const wxString& executable);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // A pause of dimming began or ended, from the menu or elsewhere: the tooltip and the menu
    // show it.
    void PauseChanged();

private:
    enum class Kind { Undecided, Nowhere, XEmbed, StatusNotifier };

    void Choose(Kind kind);
    // What shows the icon when no watcher does.
    static Kind WithoutWatcher();
    void OnBusJoined(GDBusConnection* bus);
    static void OnWatcherAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                  gpointer self);
    static void OnWatcherVanished(GDBusConnection* bus, const gchar* name, gpointer self);
    TrayBackend* Current();
    // Shows the tooltip and the menu as the state and the language are now.
    void Refresh();
    // The tooltip for the state now: a pause under way says until when.
    wxString Tooltip() const;

    TrayCommands& m_commands;
    TrayMenu m_menu;
    XEmbedTrayIcon m_xembed;
    SniTray m_statusNotifier;
    MissingTrayNotice m_missingTray;
    AsyncBus m_bus{G_BUS_TYPE_SESSION};
    guint m_watch = 0;
    wxTimer m_chooseTimer;
    Kind m_kind = Kind::Undecided;
    wxIcon m_icon;
    wxString m_tooltip;
};
