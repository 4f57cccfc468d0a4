#include "app/menu_commands.h"

#include <wx/app.h>

#include "app/help_viewer.h"
#include "ui/about.h"
#include "ui/language.h"
#include "ui/open_dialogs.h"

bool MenuCommands::CanDim() const { return m_dimmer && m_dimmer->CanDim(); }

void MenuCommands::DimNow() {
    if (m_dimmer) m_dimmer->DimNow();
}

void MenuCommands::PauseFor(int minutes) {
    if (m_dimmer) m_dimmer->Pause().PauseFor(minutes);
}

void MenuCommands::PauseUntilRestart() {
    if (m_dimmer) m_dimmer->Pause().PauseUntilRestart();
}

void MenuCommands::Resume() {
    if (m_dimmer) m_dimmer->Pause().Resume();
}

PauseStatus MenuCommands::Pause() const {
    PauseStatus status;
    if (!m_dimmer) return status;
    const DimPause& pause = m_dimmer->Pause();
    switch (pause.GetState()) {
    case DimPause::State::Off:
        break;
    case DimPause::State::UntilTime:
        status.kind = PauseKind::UntilTime;
        status.until = pause.EndsAt();
        break;
    case DimPause::State::UntilRestart:
        status.kind = PauseKind::UntilRestart;
        break;
    }
    return status;
}

void MenuCommands::SetDelay(int seconds) {
    if (m_dimmer) m_dimmer->SetDelay(seconds);
    m_settings.delaySeconds = seconds;
    SaveSettingsNow(m_settings);
}

void MenuCommands::SetOpacity(int opacity) {
    if (m_dimmer) m_dimmer->SetOpacity(opacity);
    m_settings.opacity = opacity;
    SaveSettingsNow(m_settings);
}

void MenuCommands::SetCheckAtStartup(bool check) {
    m_settings.checkUpdateAtStartup = check;
    SaveSettingsNow(m_settings);
}

void MenuCommands::SetLanguage(int code) {
    // An open help book is of the old language: it closes.
    EndHelpViewer();
    m_settings.language = SetupLanguage(code);
    SaveSettingsNow(m_settings);
}

void MenuCommands::CheckForUpdateNow() {
    // The check runs on its own; the program goes on meanwhile.
    m_update.Run(UpdateRunner::Kind::OnRequest, [](bool installerStarted) {
        // The installer runs and waits for this program to end.
        if (installerStarted) wxTheApp->ExitMainLoop();
    });
}

void MenuCommands::ShowHelp() { ShowHelpViewer(m_settings.language); }

void MenuCommands::ShowAbout() { ShowAboutBox(m_settings.language); }

void MenuCommands::Quit() {
    // A prompt or the about box may be open, its loop nested in the main one: it ends first.
    QuitOnceDialogsEnd([] { wxTheApp->ExitMainLoop(); });
}
