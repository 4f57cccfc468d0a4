#include "tray/missing_tray_notice.h"

#include <cstdio>
#include <string>
#include <wx/translation.h>

#include "app/app_names.h"

namespace {

// A tray host started with the session may come up a little after this program.
constexpr int kGraceMs = 8000;
// The notification service gets this long to take the message; nothing waits for it.
constexpr int kNotifyTimeoutMs = 5000;

void OnNotified(GObject* source, GAsyncResult* result, gpointer /*data*/) {
    GVariant* reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply) g_variant_unref(reply);
}

} // namespace

wxString MissingTrayText() {
    return wxGetTranslation("Quietlight is running and dims the screen as set. Its menu needs a "
                            "system tray, and this desktop shows none.");
}

MissingTrayNotice::MissingTrayNotice(std::function<bool()> trayShown)
    : m_trayShown(std::move(trayShown)) {
    m_sessionBus.Get();  // joined in the background, ready by the time of the check
    m_timer.Bind(wxEVT_TIMER, &MissingTrayNotice::OnCheck, this);
    m_timer.StartOnce(kGraceMs);
}

void MissingTrayNotice::OnCheck(wxTimerEvent& /*event*/) {
    if (m_trayShown()) return;
    const std::string text = MissingTrayText().utf8_string();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);

    // Only a service that is already running is asked; none is started for this.
    GDBusConnection* bus = m_sessionBus.Get();
    if (!bus) return;
    const std::string title = kAppName.utf8_string();
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_dbus_connection_call(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", title.c_str(), 0u, "quietlight", title.c_str(),
                      text.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kNotifyTimeoutMs, nullptr,
        OnNotified, nullptr);
}
