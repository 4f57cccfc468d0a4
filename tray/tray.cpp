#include "tray/tray.h"

#include <cstdio>
#include <gdk/gdkx.h>
#include <langinfo.h>
#include <string>

#include "base/app_names.h"
#include "ui/tray_bitmap.h"
#include "tray/tray_commands.h"

namespace {

// How long start-up waits to learn whether a watcher is on the bus before it settles for the
// XEmbed tray (a bus that hangs never answers); a watcher found later still takes the icon.
constexpr int kChooseWithinMs = 2000;

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// A time of day as the current locale writes it, without the seconds ("14:30", "2:30 PM").
wxString ShortTime(const wxDateTime& time) {
    wxString format = wxString::FromUTF8(nl_langinfo(T_FMT));
    if (format.empty()) format = "%H:%M:%S";
    format.Replace("%T", "%H:%M:%S");
    format.Replace("%r", "%I:%M:%S %p");
    format.Replace(":%S", "");
    format.Replace(".%S", "");
    return time.Format(format);
}

// Whether an XEmbed tray (a "system tray" selection owner) is on the toolkit's X display now.
bool XEmbedTrayPresent() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = gdk_x11_display_get_xdisplay(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

} // namespace

Tray::Tray(TrayCommands& commands, const Settings& settings, const wxString& executable)
    : m_commands(commands),
      m_menu(commands, settings, executable),
      m_xembed(m_menu),
      m_statusNotifier(m_menu),
      m_missingTray([this, &commands] {
          // Where nothing can dim, the one notice is the one that says so: this one would
          // claim that the screen is dimmed as set.
          if (!commands.CanDim()) return true;
          TrayBackend* current = Current();
          return current && current->IsHosted();
      }) {
    // Set before any tray is chosen, so that the first one chosen shows it.
    m_icon.CopyFromBitmap(GetTrayBitmap());
    m_tooltip = Tooltip();
    // A command may change the tooltip's language as well as what the menu shows.
    m_menu.SetOnCommandDone([this] { Refresh(); });
    // A watcher that refuses the item (or hangs) leaves the icon to the X11 tray, where there
    // can be one, until a new watcher comes.
    m_statusNotifier.SetOnRefused([this] { Choose(WithoutWatcher()); });
    m_bus.SetOnJoined([this](GDBusConnection* bus) { OnBusJoined(bus); });
    m_bus.Get();
    if (!m_bus.Joining()) {
        Choose(WithoutWatcher());  // no session bus to look on
        return;
    }
    m_chooseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_kind == Kind::Undecided) Choose(WithoutWatcher());
    });
    m_chooseTimer.StartOnce(kChooseWithinMs);
}

Tray::~Tray() {
    if (m_watch) g_bus_unwatch_name(m_watch);
    m_bus.SetOnJoined(nullptr);
}

wxString Tray::Tooltip() const {
    const PauseStatus pause = m_commands.Pause();
    switch (pause.kind) {
    case PauseKind::Off:
        break;
    case PauseKind::UntilTime:
        return kAppName + " - " +
               wxString::Format(wxGetTranslation("Dimming paused until %s"), ShortTime(pause.until));
    case PauseKind::UntilRestart:
        return kAppName + " - " + wxGetTranslation("Dimming paused until Quietlight restarts");
    }
    return kAppName + wxGetTranslation(" - Right Click for Options");
}

void Tray::PauseChanged() { Refresh(); }

void Tray::Refresh() {
    m_tooltip = Tooltip();
    if (TrayBackend* current = Current()) {
        if (m_icon.IsOk()) current->Show(m_icon, m_tooltip);
        current->MenuChanged();
    }
}

TrayBackend* Tray::Current() {
    switch (m_kind) {
    case Kind::XEmbed:
        return &m_xembed;
    case Kind::StatusNotifier:
        return &m_statusNotifier;
    case Kind::Undecided:
    case Kind::Nowhere:
        break;
    }
    return nullptr;
}

Tray::Kind Tray::WithoutWatcher() {
    // The toolkit's tray icon is an X11 window embedded by the tray: on another display it has
    // none to live in, and making one only draws warnings from the toolkit.
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? Kind::XEmbed : Kind::Nowhere;
}

void Tray::OnBusJoined(GDBusConnection* bus) {
    if (!bus) {
        if (m_kind == Kind::Undecided) Choose(WithoutWatcher());
        return;
    }
    if (m_watch || !m_statusNotifier.Attach(bus)) {
        if (!m_watch) std::fprintf(stderr, "quietlight: cannot offer a StatusNotifierItem\n");
        if (m_kind == Kind::Undecided) Choose(WithoutWatcher());
        return;
    }
    // The first answer tells whether a watcher is there now; later ones follow it.
    m_watch = g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             &Tray::OnWatcherAppeared, &Tray::OnWatcherVanished,
                                             this, nullptr);
}

void Tray::OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    static_cast<Tray*>(self)->Choose(Kind::StatusNotifier);
}

void Tray::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<Tray*>(self)->Choose(WithoutWatcher());
}

void Tray::Choose(Kind kind) {
    if (kind == m_kind) return;
    if (TrayBackend* current = Current()) current->Hide();
    m_kind = kind;
    // A choice, not a fault: "quietlight:" lines are kept for faults.
    const char* named = "";
    switch (kind) {
    case Kind::StatusNotifier:
        named = "StatusNotifierItem (a StatusNotifierWatcher is on the session bus)";
        break;
    case Kind::XEmbed:
        // The icon waits for a tray to come; until one does, the desktop shows none, as the
        // notice about a missing tray will say.
        named = XEmbedTrayPresent()
                    ? "XEmbed system tray icon (no StatusNotifierWatcher on the session bus)"
                    : "none yet (no StatusNotifierWatcher on the session bus, and no XEmbed tray "
                      "on the display; the icon goes to one that comes)";
        break;
    case Kind::Nowhere:
    case Kind::Undecided:
        named = "none (no StatusNotifierWatcher on the session bus, and a Wayland display has "
                "no XEmbed tray)";
        break;
    }
    std::fprintf(stderr, "Quietlight tray: %s\n", named);
    std::fflush(stderr);
    TrayBackend* current = Current();
    if (current && m_icon.IsOk()) current->Show(m_icon, m_tooltip);
}
