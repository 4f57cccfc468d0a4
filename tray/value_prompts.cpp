// The overlay's delay and opacity prompts.

#include "base/app_names.h"
#include "base/config_store.h"
#include "base/prefs.h"
#include "dimmer/my_frame.h"
#include "tray/integer_prompt.h"

void MyFrame::PromptDelay() {
    int seconds = static_cast<int>(m_delayMs / 1000);
    if (!GetIntegerFromUser(this, seconds, 10, 3600, kAppName + wxGetTranslation(" - Set Delay"),
                            wxGetTranslation("Delay in seconds (10-3600):"), 4))
        return;
    m_delayMs = static_cast<std::uint32_t>(seconds) * 1000u;
    // Watched from the answer, not from the next tick, where a source that notifies would start
    // counting the new delay up to a second late.
    m_platform->SetIdleDelay(m_delayMs);
    app_ints[0] = seconds;
    SavePrefs();
    WriteConfigNow();
}

void MyFrame::PromptOpacity() {
    if (app_ints[1] < 100 || app_ints[1] > 255) app_ints[1] = 200;
    int opacity = app_ints[1];
    if (!GetIntegerFromUser(this, opacity, 100, 255, kAppName + wxGetTranslation(" - Set Opacity"),
                            wxGetTranslation("Opacity (100-255):"), 3))
        return;
    SetTransparent(static_cast<wxByte>(opacity));
    app_ints[1] = opacity;
    SavePrefs();
    WriteConfigNow();
}
