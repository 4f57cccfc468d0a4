#pragma once
// The tray menu and its commands, whichever tray shows them: the menu is described once here
// (Build) and every command the user gives arrives here as a wxEVT_MENU event.

#include <functional>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/weakref.h>

struct Settings;
class TrayCommands;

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
    ID_PAUSE_30_MINUTES = 6228,
    ID_PAUSE_1_HOUR = 6229,
    ID_PAUSE_UNTIL_RESTART = 6230,
    ID_RESUME_DIMMING = 6231,
};

class TrayMenu : public wxEvtHandler {
public:
    // The menu shows `settings` as they are when it opens; `commands` change them.
    // "Start Automatically" starts `executable` at log-in.
    TrayMenu(TrayCommands& commands, const Settings& settings, const wxString& executable);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // A new menu, owned by the caller, with labels in the current language and check marks
    // showing the state at this moment.
    wxMenu* Build();

    // Runs the command of a wxEVT_MENU event through its handler, then tells the tray that
    // what the menu shows may have changed.
    void Dispatch(wxCommandEvent& event);
    void SetOnCommandDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }

private:
    void OnSetDelay(wxCommandEvent& event);
    void OnSetOpacity(wxCommandEvent& event);
    void OnDimNow(wxCommandEvent& event);
    void OnPause(wxCommandEvent& event);
    // The "Pause Dimming" submenu: "Resume Dimming" first while paused, then the pauses.
    wxMenu* BuildPauseMenu();
    void OnStartAutomatically(wxCommandEvent& event);
    void OnCheckUpdateAtStartup(wxCommandEvent& event);
    void OnCheckUpdateNow(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);

    TrayCommands& m_commands;
    const Settings& m_settings;
    const wxString m_executable;
    // After Quit or a launched update, the commands of the dimmer and of its values do nothing.
    bool m_ending = false;
    wxWeakRef<wxMenu> m_menu;   // the menu last built, while it exists
    std::function<void()> m_onDone;
};
