#include "app/update_runner.h"

#include <cstdio>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/child_start_message.h"
#include "base/app_names.h"
#include "base/libexec_path.h"
#include "base/runtime_dir.h"
#include "base/startup_check_setting.h"
#include "base/update_outcome.h"
#include "base/update_run_files.h"

namespace {

// Within the second a session's end allows, the update program's own clean-up included.
constexpr std::chrono::milliseconds kEndGrace{800};

// A run that was killed could not remove what it was fetching into the user's private folder:
// a partial document or installer (never run from there by anyone else).
void RemoveLeftovers(pid_t pid) { RemoveUpdateRunFiles(PrivateRuntimeDir(), pid); }

} // namespace

bool UpdateRunner::Run(Kind kind, Then then) {
    if (m_child.Running()) {
        // A stopped program would not raise its window: the request would show nothing.
        if (m_child.Stopped() && kind == Kind::OnRequest) {
            wxMessageBox(wxGetTranslation("An update check is already under way, but it does not answer."),
                         wxString(kAppName) + wxGetTranslation(" - Update"), wxOK | wxICON_INFORMATION,
                         nullptr);
        }
        m_child.AskToRaise();
        return false;
    }
    std::string program = LibexecProgramPath(kUpdateProgramName);
    ChildStart started = ChildStart::Missing;
    if (program.empty()) {
        started = WhyHelperNotFound(kUpdateProgramName, program);
    } else {
        const std::vector<std::string> argv = {
            program, kind == Kind::AtStartup ? kUpdateAtStartupArg : kUpdateOnRequestArg,
            kUpdateLanguageArg + std::to_string(m_settings.language)};
        started = m_child.Start(argv, [this, then](ChildEnd end, int code) { OnEnd(end, code, then); });
    }
    if (started == ChildStart::Started) {
        m_runPid = m_child.Pid();
        return true;
    }
    // At start-up the check is a quiet one: a line on stderr.
    if (kind == Kind::OnRequest)
        TellChildNotStarted(started, wxGetTranslation("the update program"), program);
    else
        std::fprintf(stderr, "quietlight: the update program %s cannot be started\n", program.c_str());
    return false;
}

void UpdateRunner::OnEnd(ChildEnd end, int code, const Then& then) {
    TakeStartupCheckFromFile();
    UpdateOutcome outcome = UpdateOutcome::Done;
    if (end == ChildEnd::Killed) {
        std::fprintf(stderr, "quietlight: the update program was ended by signal %d\n", code);
        RemoveLeftovers(m_runPid);
    } else if (!UpdateOutcomeFromStatus(code, outcome)) {
        std::fprintf(stderr, "quietlight: the update program failed (exit status %d)\n", code);
        RemoveLeftovers(m_runPid);
    }
    if (then) then(end == ChildEnd::Exited && outcome == UpdateOutcome::InstallerStarted);
    // What `then` did to windows (a frame closed, and so the program's end) completes in the
    // toolkit's idle time, which this callback of GLib's does not bring about by itself.
    wxWakeUpIdle();
}

void UpdateRunner::End() {
    if (!m_child.Running()) return;
    // One that had to be killed (stopped, or stuck) removed nothing.
    if (!m_child.EndWithin(kEndGrace)) RemoveLeftovers(m_runPid);
    TakeStartupCheckFromFile();
}

// The update program writes "Don't ask again" to the file itself; the settings this program
// holds must not put the old value back at their next save.
void UpdateRunner::TakeStartupCheckFromFile() {
    bool check = m_settings.checkUpdateAtStartup;
    if (ReadStartupCheck(m_paths, check)) m_settings.checkUpdateAtStartup = check;
}
