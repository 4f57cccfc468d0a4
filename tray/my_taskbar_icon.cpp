#include "tray/my_taskbar_icon.h"

#include <wx/menu.h>

#include "app/app_names.h"
#include "app/config_paths.h"
#include "app/config_store.h"
#include "app/prefs.h"
#include "dimmer/my_frame.h"
#include "tray/autostart.h"
#include "ui/help.h"
#include "ui/language.h"
#include "update/update_check.h"
#include "update/update_window.h"

MyTaskBarIcon::MyTaskBarIcon(MyFrame* frame) : wxTaskBarIcon(), m_frame(frame), m_menu(nullptr) {
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnSetDelay, this, ID_SET_DELAY);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnQuit, this, ID_QUIT);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnSetOpacity, this, ID_SET_OPACITY);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnDimNow, this, ID_DIM_NOW);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnStartAutomatically, this, ID_START_AUTOMATICALLY);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnCheckUpdateAtStartup, this, ID_CHECK_UPDATE_AT_STARTUP);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnCheckUpdateNow, this, ID_CHECK_UPDATE_NOW);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnLanguage, this, ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST);
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnHelp, this, wxID_HELP_CONTENTS);
}

MyTaskBarIcon::~MyTaskBarIcon() = default;

wxMenu* MyTaskBarIcon::CreatePopupMenu() {
    auto* menu = new wxMenu(kAppName);
    menu->Append(ID_SET_DELAY, wxGetTranslation("Set Delay"));
    menu->Append(ID_SET_OPACITY, wxGetTranslation("Set Opacity"));
    menu->Append(ID_DIM_NOW, wxGetTranslation("Dim Now"));
    menu->AppendSeparator();
    menu->AppendCheckItem(ID_START_AUTOMATICALLY, wxGetTranslation("Start Automatically"));
    menu->AppendCheckItem(ID_CHECK_UPDATE_AT_STARTUP,
                          wxGetTranslation("Check for Update at Startup"));
    menu->Append(ID_CHECK_UPDATE_NOW, wxGetTranslation("Check for Update Now..."));
    auto* languages = new wxMenu;
    // Each language is named in its own words, whatever the current language.
    languages->AppendCheckItem(ID_LANGUAGE_ENGLISH, "English");
    languages->AppendCheckItem(ID_LANGUAGE_FRENCH, wxString::FromUTF8("Fran\xC3\xA7" "ais"));
    menu->AppendSubMenu(languages, wxGetTranslation("Language"));
    menu->AppendSeparator();
    menu->Append(wxID_HELP_CONTENTS, wxGetTranslation("&Help"));
    menu->Append(wxID_ABOUT, wxGetTranslation("About Quietlight"));
    menu->Append(ID_QUIT, wxGetTranslation("Quit"));

    menu->Check(ID_START_AUTOMATICALLY, IsAutoStartEnabled(kAppName));
    menu->Check(ID_CHECK_UPDATE_AT_STARTUP, auto_update);
    menu->Check(ID_LANGUAGE_FRENCH, lang_affichage == kLangFrench);
    menu->Check(ID_LANGUAGE_ENGLISH, lang_affichage != kLangFrench);

    m_menu = menu;
    return menu;
}

void MyTaskBarIcon::OnSetDelay(wxCommandEvent&) {
    if (m_frame) m_frame->PromptDelay();
}

void MyTaskBarIcon::OnSetOpacity(wxCommandEvent&) {
    if (m_frame) m_frame->PromptOpacity();
}

void MyTaskBarIcon::OnDimNow(wxCommandEvent&) {
    if (m_frame) m_frame->DimNow();
}

void MyTaskBarIcon::OnStartAutomatically(wxCommandEvent&) {
    const bool enable = !IsAutoStartEnabled(kAppName);
    SetAutoStart(kAppName, AutostartProgram(executablePath), enable);
    if (m_menu) m_menu->Check(ID_START_AUTOMATICALLY, IsAutoStartEnabled(kAppName));
}

void MyTaskBarIcon::OnCheckUpdateAtStartup(wxCommandEvent&) {
    auto_update = !auto_update;
    SavePrefs();
    WriteConfigNow();
}

void MyTaskBarIcon::OnCheckUpdateNow(wxCommandEvent&) {
    if (m_updateUnderWay) {
        RaiseUpdateWindow();
        return;
    }
    m_updateUnderWay = true;
    const int result = CheckForUpdate(0);
    m_updateUnderWay = false;
    if (result == 1 && m_frame) {
        m_frame->Close(true);
        m_frame = nullptr;
    }
}

void MyTaskBarIcon::OnLanguage(wxCommandEvent& event) {
    lang_affichage = event.GetId() == ID_LANGUAGE_FRENCH ? kLangFrench : kLangEnglish;
    SetupLanguage(lang_affichage);
    SavePrefs();
    WriteConfigNow();
}

void MyTaskBarIcon::OnHelp(wxCommandEvent&) { ShowHelp(); }

void MyTaskBarIcon::OnAbout(wxCommandEvent&) {
    if (m_frame) m_frame->ShowAbout();
}

void MyTaskBarIcon::OnQuit(wxCommandEvent&) {
    if (!m_frame) return;
    m_frame->Close(false);
    m_frame = nullptr;
}
