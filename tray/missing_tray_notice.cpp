#include "tray/missing_tray_notice.h"

#include <cstdio>
#include <string>
#include <wx/translation.h>

#include "tray/desktop_notification.h"

namespace {

// A tray host started with the session may come up a little after this program.
constexpr int kGraceMs = 8000;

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

    SendDesktopNotification(m_sessionBus.Get(), text);
}
