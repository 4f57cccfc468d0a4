/*
 * Sends a message to the desktop's notification service without waiting for it, and tells a notice
 * after a delay. DelayedNotice joins the session bus and starts a one-shot timer. When it fires,
 * OnCheck asks m_due and, if the notice still stands, writes it to stderr and passes it to
 * SendDesktopNotification.
 */
#include "tray/desktop_notification.h"

#include <cstdio>

#include "base/app_names.h"

namespace {

// The notification service gets this long to take the message; nothing waits for it.
constexpr int kNotifyTimeoutMs = 5000;

// A failed or timed-out call is dropped without a word; a reply has to be released.
void OnNotified(GObject* source, GAsyncResult* result, gpointer /*data*/) {
    GVariant* reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply) g_variant_unref(reply);
}

} // namespace

void SendDesktopNotification(GDBusConnection* bus, const std::string& text) {
    if (!bus) return;
    const std::string title = kAppName.utf8_string();
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The 0 replaces no earlier notification and the -1 leaves the display time to the service.
    // Building the arguments also ends both builders.
    g_dbus_connection_call(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", title.c_str(), 0u, "quietlight", title.c_str(),
                      text.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kNotifyTimeoutMs, nullptr,
        OnNotified, nullptr);
}

DelayedNotice::DelayedNotice(int delayMs, std::function<bool()> due,
                             std::function<wxString()> text)
    : m_due(std::move(due)), m_text(std::move(text)) {
    m_sessionBus.Get();  // joined in the background, ready by the time of the check
    m_timer.Bind(wxEVT_TIMER, &DelayedNotice::OnCheck, this);
    m_timer.StartOnce(delayMs);
}

void DelayedNotice::OnCheck(wxTimerEvent& /*event*/) {
    if (!m_due()) return;
    const std::string text = m_text().utf8_string();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    SendDesktopNotification(m_sessionBus.Get(), text);
}
