// The update program: one update check for the resident program, which starts it (at start-up
// or on the user's request) and acts on how it ended (base/update_outcome.h). It holds
// everything the update needs (the transfers, the document's reader, the signature check, the
// offer's HTML view), so that the long-running program loads none of it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include "base/app_names.h"
#include "base/config_paths.h"
#include "base/early_signals.h"
#include "base/update_outcome.h"
#include "ui/app_bitmap.h"
#include "ui/language.h"
#include "base/startup_check_setting.h"
#include "update/update_check_kind.h"
#include "update/update_run.h"
#include "update/update_run_lock.h"
#include "update/update_window.h"

namespace {

struct Arguments {
    UpdateCheckKind kind = UpdateCheckKind::OnRequest;
    int language = kLangSystem;
};

bool ParseArguments(int argc, char** argv, Arguments& args) {
    if (argc != 3) return false;
    if (std::strcmp(argv[1], kUpdateAtStartupArg) == 0) args.kind = UpdateCheckKind::AtStartup;
    else if (std::strcmp(argv[1], kUpdateOnRequestArg) == 0) args.kind = UpdateCheckKind::OnRequest;
    else return false;
    const size_t prefix = std::strlen(kUpdateLanguageArg);
    if (std::strncmp(argv[2], kUpdateLanguageArg, prefix) != 0) return false;
    char* end = nullptr;
    const long language = std::strtol(argv[2] + prefix, &end, 10);
    if (end == argv[2] + prefix || *end || language < 0 || language > 1000) return false;
    args.language = static_cast<int>(language);
    return true;
}

Arguments arguments;

// The program lives in <prefix>/libexec/quietlight/: the catalogs are under that prefix, which
// the toolkit would look for above a bin/ folder only.
void UseInstallPrefix() {
    const std::string exe = ExecutablePathBytes();
    const std::string::size_type at = exe.rfind("/libexec/quietlight/");
    if (at != std::string::npos && at > 0)
        wxStandardPaths::Get().SetInstallPrefix(wxString::FromUTF8(exe.substr(0, at).c_str()));
}

void OnSessionEndSignal(int signal) {
    // A transfer under way stops for it first, and removes its partial file; the signal comes
    // back then.
    if (DeferSessionEnd(signal)) return;
    std::_Exit(static_cast<int>(UpdateOutcome::SessionEnded));
}

void OnRaiseSignal(int) { RaiseUpdateWindow(); }

class UpdateProgram : public wxApp {
public:
    UpdateProgram() { CatchEarlySessionEnd(); }

    bool OnInit() override {
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(signal, OnSessionEndSignal);
        SetSignalHandler(SIGUSR1, OnRaiseSignal);
        NoteSessionEndSignals();
        ReplayEarlySessionEnd();
        CheckSignal();
        SetAppName(kAppName);
        SetVendorName(kVendorName);
        m_paths = InitPaths(kAppName, kVendorName);
        UseInstallPrefix();
        wxImage::AddHandler(new wxICOHandler);
        wxImage::AddHandler(new wxPNGHandler);
        appBitmap = new wxBitmap(GetAppBitmap());
        SetupLanguage(arguments.language);
        return true;
    }

    // The check runs in the dialogs' own loops; there is no main loop.
    int OnRun() override {
        // Taken before anything is fetched or written, held to the end of the process.
        UpdateRunLock lock;
        if (!TakeRunLock(lock)) return static_cast<int>(UpdateOutcome::Done);
        const UpdateResult result = RunUpdate(arguments.kind, arguments.language);
        CheckSignal();
        if (SessionEndSignalled()) return static_cast<int>(UpdateOutcome::SessionEnded);
        if (result == UpdateResult::DontAskAgain) {
            // On disk at once, as every other change of a setting: after a crash the offer must
            // not come back.
            TurnOffStartupCheck(m_paths);
            return static_cast<int>(UpdateOutcome::StartupCheckOff);
        }
        if (result == UpdateResult::InstallerStarted)
            return static_cast<int>(UpdateOutcome::InstallerStarted);
        // Nothing newer, the offer declined, the web page opened, or a failure the user was
        // told about: the resident goes on.
        return static_cast<int>(UpdateOutcome::Done);
    }

private:
    // False when another run of this user's is under way: it has the offer, and this one stops
    // (saying so when the user asked). A lock that cannot be had at all stops nothing: every
    // run's files are its own.
    bool TakeRunLock(UpdateRunLock& lock) {
        std::string error;
        switch (lock.Take(UpdateRunLockPath(), &error)) {
            case RunLockResult::Taken: return true;
            case RunLockResult::Unavailable:
                std::fprintf(stderr, "quietlight: the update's lock cannot be had (%s); checking all the same\n",
                             error.c_str());
                return true;
            case RunLockResult::HeldByAnother: break;
        }
        std::fprintf(stderr, "quietlight: another update check is under way; this one stops\n");
        if (arguments.kind == UpdateCheckKind::OnRequest) {
            wxMessageBox(wxGetTranslation("An update check is already under way."),
                         wxString(kAppName) + wxGetTranslation(" - Update"),
                         wxOK | wxICON_INFORMATION, nullptr);
        }
        return false;
    }

    ConfigPaths m_paths;
};

void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    std::fprintf(stderr, "quietlight: %s:%d %s: %s %s\n",
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(func.utf8_str()),
                 static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()));
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(UpdateProgram);

int main(int argc, char** argv) {
    // A request to raise the window that comes before there is one must not end the program
    // (the default action); the handler takes over once the toolkit runs.
    std::signal(SIGUSR1, SIG_IGN);
    if (!ParseArguments(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: %s %s|%s %sCODE (started by quietlight)\n", kUpdateProgramName,
                     kUpdateAtStartupArg, kUpdateOnRequestArg, kUpdateLanguageArg);
        return static_cast<int>(UpdateOutcome::BadArguments);
    }
    wxSetAssertHandler(AssertToStderr);
    // The toolkit and GTK see the program name only.
    int programOnly = 1;
    return wxEntry(programOnly, argv);
}
