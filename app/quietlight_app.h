#pragma once
// The application object: start-up in a fixed order, shutdown, and the end of the session.

#include <memory>
#include <wx/app.h>

#include "base/config_paths.h"
#include "base/instance_identity.h"
#include "base/instance_lock.h"
#include "base/ipc_channel.h"
#include "base/settings.h"
#include "app/update_runner.h"
#include "dimmer/session_setup.h"
#include "tray/desktop_notification.h"

class Dimmer;
class MenuCommands;
class Tray;

// The program's top: it makes the dimmer and the tray side by side, the tray's menu acting on
// the dimmer through MenuCommands.
class QuietlightApp : public wxApp {
public:
    QuietlightApp();
    ~QuietlightApp() override;
    bool Initialize(int& argc, wxChar** argv) override;
    bool OnInit() override;
    // The main loop; for a start that found another instance, only that instance's status.
    int OnRun() override;
    int OnExit() override;

    // The session is ending: saves the preferences, writes the per-user file and leaves.
    void OnLogOff(wxCloseEvent& event);

    // Writes the settings back and releases the store, which writes the per-user file.
    void ReleaseConfig();
    // Removes what this instance made in the runtime folder (its socket, then its lock file):
    // the last step of every way it ends.
    void LeaveRuntimeFolder();

private:
    // The steps of OnInit.
    void WatchForSessionEnd();
    void InitAppInfo();
    void InitConfig();
    // True when the instance at `instance` (this user's, of this executable name) already runs
    // or is starting.
    bool IsAnotherInstanceRunning(const InstancePaths& instance);
    // True when another instance answered; this one has told the user so and must end.
    bool TellUserAnotherRuns(const InstancePaths& instance);
    // Starts the start-up update check; the dimmer and the tray start once it is over, unless
    // it started an installer: then this instance ends.
    void CheckForUpdateAtStartup();
    void StartDimmerAndTray();
    // A command from the instance channel (a second start, the command line).
    IpcReply OnRequest(const IpcRequest& request);

    // Another instance runs: this one told the user and ends without starting anything.
    bool m_anotherRuns = false;
    InstanceServer m_ipcServer;
    // Held from a probe that found nobody until the process ends.
    InstanceLock m_instanceLock;
    // The desktop's backends, chosen as the toolkit opened its display.
    DesktopSession m_desktop;
    // Where nothing can dim this desktop, the user is told once.
    std::unique_ptr<DelayedNotice> m_cannotDim;
    // Read once at start-up (InitConfig) and written back at the end; the menu's changes go
    // through m_commands.
    Settings m_settings;
    ConfigPaths m_paths;
    // The update program's runs, one at a time.
    UpdateRunner m_update{m_paths, m_settings};
    std::unique_ptr<Dimmer> m_dimmer;
    std::unique_ptr<MenuCommands> m_commands;
    std::unique_ptr<Tray> m_tray;
};

wxDECLARE_APP(QuietlightApp);
