#pragma once
// The tray icon and its menu: every command the user gives arrives here.

#include <wx/taskbar.h>

#include "tray/missing_tray_notice.h"

class MyFrame;
class wxMenu;

enum TrayCommandId {
    ID_LANGUAGE_FIRST = 6029,
    ID_LANGUAGE_ENGLISH = 6030,
    ID_LANGUAGE_FRENCH = 6031,
    ID_LANGUAGE_LAST = 6032,
    ID_SET_OPACITY = 6137,
    ID_DIM_NOW = 6149,
    ID_SET_DELAY = 6171,
    ID_START_AUTOMATICALLY = 6224,
    ID_QUIT = 6225,
    ID_CHECK_UPDATE_NOW = 6226,
    ID_CHECK_UPDATE_AT_STARTUP = 6227,
};

class MyTaskBarIcon : public wxTaskBarIcon {
public:
    explicit MyTaskBarIcon(MyFrame* frame);
    ~MyTaskBarIcon() override;

protected:
    // Built anew at every opening, so labels follow the current language and check marks the
    // current state.
    wxMenu* CreatePopupMenu() override;

private:
    void OnSetDelay(wxCommandEvent& event);
    void OnSetOpacity(wxCommandEvent& event);
    void OnDimNow(wxCommandEvent& event);
    void OnStartAutomatically(wxCommandEvent& event);
    void OnCheckUpdateAtStartup(wxCommandEvent& event);
    void OnCheckUpdateNow(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);

    MyFrame* m_frame;  // not owned; null after Quit or a launched update
    wxMenu* m_menu;    // the menu last built; valid only while its popup is open
    MissingTrayNotice m_missingTray;
    // A check, its offer or its download is under way (the menu works meanwhile): another
    // request brings it forward rather than start a second one.
    bool m_updateUnderWay = false;
};
