#include "app/update_runner.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/app.h>

#include "base/libexec_path.h"
#include "base/runtime_dir.h"
#include "base/startup_check_setting.h"
#include "base/update_outcome.h"

namespace {

// Within the second a session's end allows, the update program's own clean-up included.
constexpr std::chrono::milliseconds kEndGrace{800};

// An update program that was killed could not remove what it was fetching into the user's
// private folder: a partial document or installer (never run from there by anyone else).
void RemoveLeftovers() {
    const wxString folder = PrivateRuntimeDir();
    if (folder.empty()) return;
    for (const char* name : {QUIETLIGHT_UPDATE_DOCUMENT_NAME, QUIETLIGHT_INSTALLER_NAME})
        unlink((folder + "/" + name).fn_str());
}

} // namespace

bool UpdateRunner::Run(Kind kind, Then then) {
    if (m_child.Running()) {
        m_child.AskToRaise();
        return false;
    }
    const std::string program = LibexecProgramPath(kUpdateProgramName);
    if (program.empty()) {
        std::fprintf(stderr, "quietlight: the update program %s is missing\n", kUpdateProgramName);
        return false;
    }
    const std::vector<std::string> argv = {
        program, kind == Kind::AtStartup ? kUpdateAtStartupArg : kUpdateOnRequestArg,
        kUpdateLanguageArg + std::to_string(m_settings.language)};
    return m_child.Start(argv, [this, then](ChildEnd end, int code) { OnEnd(end, code, then); });
}

void UpdateRunner::OnEnd(ChildEnd end, int code, const Then& then) {
    TakeStartupCheckFromFile();
    UpdateOutcome outcome = UpdateOutcome::Done;
    if (end == ChildEnd::Killed) {
        std::fprintf(stderr, "quietlight: the update program was ended by signal %d\n", code);
        RemoveLeftovers();
    } else if (!UpdateOutcomeFromStatus(code, outcome)) {
        std::fprintf(stderr, "quietlight: the update program failed (exit status %d)\n", code);
        RemoveLeftovers();
    }
    if (then) then(end == ChildEnd::Exited && outcome == UpdateOutcome::InstallerStarted);
    // What `then` did to windows (a frame closed, and so the program's end) completes in the
    // toolkit's idle time, which this callback of GLib's does not bring about by itself.
    wxWakeUpIdle();
}

void UpdateRunner::End() {
    if (!m_child.Running()) return;
    m_child.EndWithin(kEndGrace);
    TakeStartupCheckFromFile();
}

// The update program writes "Don't ask again" to the file itself; the settings this program
// holds must not put the old value back at their next save.
void UpdateRunner::TakeStartupCheckFromFile() {
    bool check = m_settings.checkUpdateAtStartup;
    if (ReadStartupCheck(m_paths, check)) m_settings.checkUpdateAtStartup = check;
}
