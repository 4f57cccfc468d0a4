/*
 * Builds the tray's menu from the current settings, pause state and language, and turns the menu's
 * command events into calls on TrayCommands. A click reaches Dispatch, which runs the handler
 * bound to its id and then the completion callback; Tray uses that callback to refresh the tooltip
 * and the menu shown. Handlers read the settings but change them only through TrayCommands, while
 * start at log-in is read and written through the autostart functions. Once Quit has been chosen,
 * m_ending holds back the prompts, dimming, pauses and the About window, and later menus show the
 * dimming commands disabled.
 */
#include "tray/tray_menu.h"

#include "base/app_names.h"
#include "base/settings.h"
#include "ui/language.h"
#include "ui/value_prompts.h"
#include "tray/autostart.h"
#include "tray/tray_commands.h"

TrayMenu::TrayMenu(TrayCommands& commands, const Settings& settings, const wxString& executable)
    : m_commands(commands), m_settings(settings), m_executable(executable) {
    Bind(wxEVT_MENU, &TrayMenu::OnSetDelay, this, ID_SET_DELAY);
    Bind(wxEVT_MENU, &TrayMenu::OnQuit, this, ID_QUIT);
    Bind(wxEVT_MENU, &TrayMenu::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &TrayMenu::OnSetOpacity, this, ID_SET_OPACITY);
    Bind(wxEVT_MENU, &TrayMenu::OnDimNow, this, ID_DIM_NOW);
    // Binds a whole id range, 6228 to 6231, so the three pauses and Resume must keep consecutive
    // ids; one moved outside it would no longer reach OnPause.
    Bind(wxEVT_MENU, &TrayMenu::OnPause, this, ID_PAUSE_30_MINUTES, ID_RESUME_DIMMING);
    Bind(wxEVT_MENU, &TrayMenu::OnStartAutomatically, this, ID_START_AUTOMATICALLY);
    Bind(wxEVT_MENU, &TrayMenu::OnCheckUpdateAtStartup, this, ID_CHECK_UPDATE_AT_STARTUP);
    Bind(wxEVT_MENU, &TrayMenu::OnCheckUpdateNow, this, ID_CHECK_UPDATE_NOW);
    Bind(wxEVT_MENU, &TrayMenu::OnLanguage, this, ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST);
    Bind(wxEVT_MENU, &TrayMenu::OnHelp, this, wxID_HELP_CONTENTS);
}

wxMenu* TrayMenu::Build() {
    auto* menu = new wxMenu(kAppName);
    menu->Append(ID_SET_DELAY, wxGetTranslation("Set Delay"));
    menu->Append(ID_SET_OPACITY, wxGetTranslation("Set Opacity"));
    menu->Append(ID_DIM_NOW, wxGetTranslation("Dim Now"));
    menu->AppendSubMenu(BuildPauseMenu(), wxGetTranslation("Pause Dimming"));
    menu->AppendSeparator();
    menu->AppendCheckItem(ID_START_AUTOMATICALLY, wxGetTranslation("Start Automatically"));
    menu->AppendCheckItem(ID_CHECK_UPDATE_AT_STARTUP,
                          wxGetTranslation("Check for Update at Startup"));
    menu->Append(ID_CHECK_UPDATE_NOW, wxGetTranslation("Check for Update Now..."));
    auto* languages = new wxMenu;
    // Each language is named in its own words, whatever the current language.
    languages->AppendCheckItem(ID_LANGUAGE_ENGLISH, "English");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the "a"
    // of "ais" would be read as part of \xA7.
    languages->AppendCheckItem(ID_LANGUAGE_FRENCH, wxString::FromUTF8("Fran\xC3\xA7" "ais"));
    menu->AppendSubMenu(languages, wxGetTranslation("Language"));
    menu->AppendSeparator();
    menu->Append(wxID_HELP_CONTENTS, wxGetTranslation("&Help"));
    menu->Append(wxID_ABOUT, wxGetTranslation("About Quietlight"));
    menu->Append(ID_QUIT, wxGetTranslation("Quit"));

    // Where nothing can dim, the command would do nothing.
    menu->Enable(ID_DIM_NOW, !m_ending && m_commands.CanDim());
    menu->Check(ID_START_AUTOMATICALLY, IsAutoStartEnabled(kAppName));
    menu->Check(ID_CHECK_UPDATE_AT_STARTUP, m_settings.checkUpdateAtStartup);
    // These are check items, not radio items, so nothing in the menu itself keeps them exclusive.
    // The two opposite tests do: exactly one is checked, and a stored code other than French shows
    // as English.
    menu->Check(ID_LANGUAGE_FRENCH, m_settings.language == kLangFrench);
    menu->Check(ID_LANGUAGE_ENGLISH, m_settings.language != kLangFrench);

    m_menu = menu;
    return menu;
}

wxMenu* TrayMenu::BuildPauseMenu() {
    auto* pause = new wxMenu;
    if (m_commands.Pause().kind != PauseKind::Off) {
        pause->Append(ID_RESUME_DIMMING, wxGetTranslation("Resume Dimming"));
        pause->AppendSeparator();
    }
    pause->Append(ID_PAUSE_30_MINUTES, wxGetTranslation("Pause for 30 Minutes"));
    pause->Append(ID_PAUSE_1_HOUR, wxGetTranslation("Pause for 1 Hour"));
    pause->Append(ID_PAUSE_UNTIL_RESTART, wxGetTranslation("Pause until Quietlight Restarts"));
    // Where nothing can dim, there is nothing to pause.
    const bool enable = !m_ending && m_commands.CanDim();
    // Covers Resume too when it is present.
    for (wxMenuItem* item : pause->GetMenuItems())
        if (!item->IsSeparator()) item->Enable(enable);
    return pause;
}

void TrayMenu::Dispatch(wxCommandEvent& event) {
    // The safe variant catches an exception thrown by a handler, so the callback below is normally
    // still reached.
    SafelyProcessEvent(event);
    if (m_onDone) m_onDone();
}

void TrayMenu::OnSetDelay(wxCommandEvent&) {
    // The prompt gets a copy, so a cancelled one leaves the setting as it was. m_ending is tested
    // first, so no prompt opens after Quit.
    int seconds = m_settings.delaySeconds;
    if (!m_ending && PromptDelay(seconds)) m_commands.SetDelay(seconds);
}

void TrayMenu::OnSetOpacity(wxCommandEvent&) {
    int opacity = m_settings.opacity;
    if (!m_ending && PromptOpacity(opacity)) m_commands.SetOpacity(opacity);
}

void TrayMenu::OnDimNow(wxCommandEvent&) {
    if (!m_ending) m_commands.DimNow();
}

void TrayMenu::OnPause(wxCommandEvent& event) {
    if (m_ending) return;
    switch (event.GetId()) {
    case ID_PAUSE_30_MINUTES:
        m_commands.PauseFor(30);
        break;
    case ID_PAUSE_1_HOUR:
        m_commands.PauseFor(60);
        break;
    case ID_PAUSE_UNTIL_RESTART:
        m_commands.PauseUntilRestart();
        break;
    case ID_RESUME_DIMMING:
        m_commands.Resume();
        break;
    }
}

void TrayMenu::OnStartAutomatically(wxCommandEvent&) {
    // The new state is the opposite of what the system reports now, not of the item's check mark,
    // which may be out of date.
    const bool enable = !IsAutoStartEnabled(kAppName);
    SetAutoStart(kAppName, AutostartProgram(m_executable), enable);
    // Asked again rather than assumed, so the mark shows the real outcome if the change did not
    // take. The weak reference is null once the menu is destroyed.
    if (m_menu) m_menu->Check(ID_START_AUTOMATICALLY, IsAutoStartEnabled(kAppName));
}

void TrayMenu::OnCheckUpdateAtStartup(wxCommandEvent&) {
    m_commands.SetCheckAtStartup(!m_settings.checkUpdateAtStartup);
}

void TrayMenu::OnCheckUpdateNow(wxCommandEvent&) {
    m_commands.CheckForUpdateNow();
}

void TrayMenu::OnLanguage(wxCommandEvent& event) {
    m_commands.SetLanguage(event.GetId() == ID_LANGUAGE_FRENCH ? kLangFrench : kLangEnglish);
}

void TrayMenu::OnHelp(wxCommandEvent&) { m_commands.ShowHelp(); }

void TrayMenu::OnAbout(wxCommandEvent&) {
    if (!m_ending) m_commands.ShowAbout();
}

void TrayMenu::OnQuit(wxCommandEvent&) {
    if (m_ending) return;
    // Set before the call, so a command arriving while the program is still ending already finds
    // it, and a second Quit does nothing.
    m_ending = true;
    m_commands.Quit();
}
