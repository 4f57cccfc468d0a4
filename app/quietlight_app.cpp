#include "app/quietlight_app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <glib.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "base/app_names.h"
#include "base/config_paths.h"
#include "base/config_store.h"
#include "base/display_loss.h"
#include "base/early_signals.h"
#include "base/ipc_client.h"
#include "base/settings.h"
#include "app/command_line.h"
#include "app/help_viewer.h"
#include "app/menu_commands.h"
#include "dimmer/session_setup.h"
#include "dimmer/dimmer.h"
#include "tray/tray.h"
#include "ui/help_settings.h"
#include "ui/language.h"
#include "ui/open_dialogs.h"

namespace {

// A desktop ends a session by signalling its programs (or closing the display). The toolkit
// runs this from its event loop, not from the signal itself.
void OnSessionEndSignal(int signal) {
    // Work under way that must clean up first gets to its end; the signal comes back then.
    if (DeferSessionEnd(signal)) return;
    wxCloseEvent event(wxEVT_END_SESSION);
    wxGetApp().OnLogOff(event);
}

// How long a starting instance waits for a running one to answer.
constexpr int kProbeTimeoutMs = 2000;

// How long the end of the session waits for open dialogs to close before it leaves without them.
constexpr unsigned kDialogsEndWithinMs = 2000;

// The display went away: the process is about to end, so only the files can still be handled.
void OnDisplayLost() {
    wxGetApp().ReleaseConfig();
    wxGetApp().LeaveRuntimeFolder();
}

} // namespace

// The toolkit creates the application object first thing, before it opens the display.
QuietlightApp::QuietlightApp() { CatchEarlySessionEnd(); }

QuietlightApp::~QuietlightApp() = default;

bool QuietlightApp::Initialize(int& argc, wxChar** argv) {
    // GTK would load a software OpenGL stack when it opens the display, which this program never
    // uses: some 50 MiB of memory and a tenth of a second of start-up. The setting is dropped
    // once GTK has read it, so programs started from here do not inherit it.
    const bool setHere = !wxGetenv("GDK_GL");
    if (setHere) wxSetEnv("GDK_GL", "disable");
    // Arguments are ignored, GTK's own options (--display, --sync, ...) included: the toolkit
    // and GTK see the program name only.
    int programOnly = argc > 0 ? 1 : 0;
    return m_desktop.Open([&] {
        const bool ok = wxApp::Initialize(programOnly, argv);
        if (setHere) wxUnsetEnv("GDK_GL");
        return ok;
    });
}

bool QuietlightApp::OnInit() {
    // The single-instance identity: the name this program was started by (the toolkit's name
    // for the application until InitAppInfo sets it), and the user.
    const InstancePaths instance = InstancePathsFor(GetAppName());
    WatchForSessionEnd();
    WatchOpenDialogs();
    InitAppInfo();
    // The process ends from OnRun, with its own status.
    if (TellUserAnotherRuns(instance)) {
        m_anotherRuns = true;
        return true;
    }

    if (!instance.empty()) {
        m_ipcServer.SetHandler([this](const IpcRequest& request) { return OnRequest(request); });
        m_ipcServer.Create(instance.socket);
    }
    m_desktop.Announce();

    // The tray icon is an ICO. The PNG picture of the update offer is the update program's
    // business: decoding it here would cost every start for a window this process never shows.
    wxImage::AddHandler(new wxICOHandler);

    // The same for a session that ended meanwhile: the settings have not been read yet.
    CheckSignal();
    InitConfig();

    if (m_settings.checkUpdateAtStartup) CheckForUpdateAtStartup();
    else StartDimmerAndTray();
    return true;
}

void QuietlightApp::WatchForSessionEnd() {
    Bind(wxEVT_END_SESSION, &QuietlightApp::OnLogOff, this);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(signal, OnSessionEndSignal);
    NoteSessionEndSignals();
    // A session that ended while the toolkit was starting ends here, with nothing read and so
    // nothing to write.
    ReplayEarlySessionEnd();
    CheckSignal();
    CallOnDisplayLoss(OnDisplayLost);
}

bool QuietlightApp::TellUserAnotherRuns(const InstancePaths& instance) {
    if (!IsAnotherInstanceRunning(instance)) return false;
    SetupLanguage(kLangSystem);
    wxMessageBox(wxGetTranslation("Quietlight is already running.\nMaybe it's icon is hidden?"),
                 wxGetTranslation("Information"), wxOK | wxICON_INFORMATION, nullptr, -1, -1);
    return true;
}

void QuietlightApp::CheckForUpdateAtStartup() {
    const bool started = m_update.Run(UpdateRunner::Kind::AtStartup, [this](bool installerStarted) {
        // The installer waits for this instance to end.
        if (installerStarted) ExitMainLoop();
        else StartDimmerAndTray();
    });
    if (!started) StartDimmerAndTray();
}

void QuietlightApp::StartDimmerAndTray() {
    // The program runs until it is told to end, whatever windows come and go.
    SetExitOnFrameDelete(false);
    m_dimmer = std::make_unique<Dimmer>(m_desktop.MakeBackends(), m_settings, [this] {
        if (m_tray) m_tray->PauseChanged();
    });
    m_commands = std::make_unique<MenuCommands>(m_dimmer.get(), m_settings, m_update);
    m_tray = std::make_unique<Tray>(*m_commands, m_settings, m_paths.executable);
    // Soon, once the session bus is joined; the menu is offered all the same.
    if (!m_desktop.CanDim())
        m_cannotDim = std::make_unique<DelayedNotice>(1000, [] { return true; }, CannotDimText);
}

int QuietlightApp::OnRun() {
    if (m_anotherRuns) return static_cast<int>(CommandLineStatus::AlreadyRunning);
    return wxApp::OnRun();
}

int QuietlightApp::OnExit() {
    // A second start read nothing and made nothing: nothing to write or end.
    if (m_anotherRuns) return 0;
    m_update.End();
    // The icon goes with the dimmer, while the toolkit still runs.
    m_tray.reset();
    m_cannotDim.reset();
    // The overlays go while the toolkit still runs.
    m_commands.reset();
    m_dimmer.reset();
    EndHelpViewer();
    ReleaseConfig();
    LeaveRuntimeFolder();
    return 1;
}

void QuietlightApp::OnLogOff(wxCloseEvent& /*event*/) {
    EndHelpViewer();
    // A check or download under way ends with the session, and its partial files go.
    m_update.End();
    ReleaseConfig();
    // Before the main loop runs (the "already running" box, run by GTK alone) there is
    // nothing else to end: the file is written, leave at once.
    wxEventLoopBase* mainLoop = GetMainLoop();
    if (!mainLoop || !wxEventLoopBase::GetActive()) {
        LeaveRuntimeFolder();
        std::_Exit(0);
    }
    // Open dialogs (prompts, an error box, the about box) each run a loop nested in the main
    // one: they end first, as for Quit, and the program then ends as at any other time. Should
    // a loop not return, the session does not wait for it. A nested loop that is no dialog's
    // (the X11 tray menu's) cannot be ended from here.
    if (g_main_depth() > 1) {
        if (!AnyDialogOpen()) {
            LeaveRuntimeFolder();
            std::_Exit(0);
        }
        g_timeout_add(kDialogsEndWithinMs, [](gpointer) -> gboolean {
            wxGetApp().LeaveRuntimeFolder();
            std::_Exit(0);
        }, nullptr);
    }
    QuitOnceDialogsEnd([this] {
        // The loop ends in the ordinary way; the wake-up makes it notice at once rather than at
        // the next event.
        if (wxEventLoopBase* loop = GetMainLoop()) loop->ScheduleExit();
        wxWakeUpIdle();
    });
}

void QuietlightApp::LeaveRuntimeFolder() {
    // The socket first: a start that takes the lock next finds nothing left of this one.
    m_ipcServer.Close();
    m_instanceLock.Release();
}

void QuietlightApp::InitAppInfo() {
    SetAppName(kAppName);
    SetAppDisplayName(kAppName);
    SetVendorName(kVendorName);
    SetVendorDisplayName(kVendorName);
    m_paths = InitPaths(kAppName, kVendorName);
}

void QuietlightApp::InitConfig() {
    ConfigStore* store = OpenConfigStore(kAppName, kVendorName, m_paths.userFile,
                                           m_paths.allUsersFile);
    for (const wxString& problem : store->Problems())
        std::fprintf(stderr, "quietlight: %s\n", static_cast<const char*>(problem.utf8_str()));
    // The help viewer writes its own settings into the same file.
    store->SetWrittenEntries(WrittenEntries::AllButGroup, kHelpViewerSettingsGroup);
    wxConfigBase::Set(store);
    LoadSettings(m_settings);
    // In range from the start: a session may end (and the file be written) before the dimmer
    // exists, during the start-up check; and an opacity of 0 would make the overlay clear.
    m_settings.KeepInRange();
    m_settings.language = SetupLanguage(m_settings.language);
}

void QuietlightApp::ReleaseConfig() {
    StoreSettings(m_settings);
    // Releasing the store is what writes the per-user file. This runs at the end of the session
    // too, where nobody may be asked anything: a failure goes to stderr.
    std::string error;
    if (!CloseConfigStore(wxConfigBase::Set(nullptr), &error))
        std::fprintf(stderr, "quietlight: %s\n", error.c_str());
}

bool QuietlightApp::IsAnotherInstanceRunning(const InstancePaths& instance) {
    if (instance.empty()) return false;

    // An instance holds the lock from its own probe to its end: held means running (or starting)
    // even when that instance does not answer, because it is stopped or its socket was removed.
    if (m_instanceLock.TryAcquire(instance.lock) == InstanceLock::Result::HeldElsewhere)
        return true;
    // The lock is ours, or cannot be had: an instance that answers runs all the same (its lock
    // file may have been removed). The probe is bounded, so a hung peer costs two seconds at most.
    IpcRequest running;
    running.command = IpcCommand::Running;
    const InstanceClient::Answer answer = InstanceClient().Send(instance.socket, running, kProbeTimeoutMs);
    return answer == InstanceClient::Answer::Taken || answer == InstanceClient::Answer::Refused;
}

IpcReply QuietlightApp::OnRequest(const IpcRequest& request) {
    if (request.command == IpcCommand::Running) return IpcReply::Taken;
    // Before the dimmer and the menu exist (the start-up update check) nothing can be done yet.
    if (!m_commands) return IpcReply::Refused;
    switch (request.command) {
    case IpcCommand::Running:
        break;
    case IpcCommand::DimNow:
        if (!m_commands->CanDim()) return IpcReply::Refused;
        m_commands->DimNow();
        break;
    case IpcCommand::Pause:
        m_commands->PauseFor(request.minutes);
        break;
    case IpcCommand::Resume:
        m_commands->Resume();
        break;
    case IpcCommand::Quit:
        m_commands->Quit();
        break;
    }
    // The channel is served outside the toolkit's events: what the command left for the
    // toolkit's idle time (the closed frame's end, for Quit) would wait for the next event.
    wxWakeUpIdle();
    return IpcReply::Taken;
}
