// The help viewer, a program of its own so that the resident program never loads the toolkit's
// HTML library: it shows one help book in the language it is given until its window closes.
//
//   quietlight-help LANGUAGE BOOK
//
// LANGUAGE is the stored language code (57 English, 79 French), BOOK the help book's path (a
// missing book opens an empty viewer, as it always has). SIGUSR1 brings the window to the
// front, asking a Wayland compositor with the token of the line last written on the standard
// input; SIGTERM, SIGHUP and SIGINT close it (its settings saved) and end the program. Exit
// status 0 when the window was closed, 2 for wrong arguments.
//
// A contract between versions: a package upgrade replaces this program (and the books) under a
// running resident of the previous version, which then starts the new one with the book path
// it computes itself. The arguments, the signals and the statuses keep their meaning from one
// version to the next; anything new comes as an addition an older resident need not give.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpfrm.h>
#include <wx/image.h>
#include <wx/stdpaths.h>

#include "base/app_names.h"
#include "base/config_paths.h"
#include "base/config_store.h"
#include "ui/help.h"
#include "ui/help_settings.h"
#include "ui/language.h"
#include "ui/wayland_activation.h"

namespace {

// How the viewer ended, as its exit status.
enum class ViewerExit { Closed = 0, BadArguments = 2 };

// An end asked for before the window existed: the program ends as soon as it may.
bool endAsked = false;

// The last whole line waiting on the standard input (the resident program writes one before each
// SIGUSR1), without waiting for one: empty when none is there.
std::string LastNoteOnInput() {
    std::string received;
    char buffer[512];
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    while (received.size() < 4096 && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) break;
        received.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = received.rfind('\n');
    if (end == std::string::npos) return {};
    const std::size_t before = end == 0 ? std::string::npos : received.rfind('\n', end - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    return received.substr(start, end - start);
}

gboolean OnRaiseSignal(gpointer) {
    const std::string token = LastNoteOnInput();
    if (wxFrame* frame = ViewerHelpFrame()) {
        if (frame->IsIconized()) frame->Iconize(false);
        // On X11 (or without a token) the window raises itself.
        if (!ActivateWithToken(*frame, token)) frame->Raise();
    }
    return G_SOURCE_CONTINUE;
}

gboolean OnEndSignal(gpointer) {
    endAsked = true;
    // Closed the way the user closes it, the window saves the viewer's settings; the program
    // ends with its last window.
    if (wxFrame* frame = ViewerHelpFrame()) frame->Close(true);
    if (wxTheApp) {
        wxTheApp->ExitMainLoop();
        wxWakeUpIdle();
    }
    return G_SOURCE_CONTINUE;
}

// The installed layout is PREFIX/libexec/quietlight/quietlight-help: the toolkit finds the
// catalogs under the prefix only when told it, since it looks for a "bin" folder.
void FindInstallPrefix() {
    wxFileName folder = wxFileName::DirName(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
    const wxArrayString dirs = folder.GetDirs();
    if (dirs.size() < 2 || dirs[dirs.size() - 1] != "quietlight" || dirs[dirs.size() - 2] != "libexec") return;
    folder.RemoveLastDir();
    folder.RemoveLastDir();
    wxStandardPaths::Get().SetInstallPrefix(folder.GetPath());
}

class HelpViewerApp : public wxApp {
public:
    bool OnInit() override {
        long language = 0;
        if (!argv[1].ToLong(&language)) language = kLangEnglish;
        const wxString book = argv[2];

        SetAppName(kAppName);
        SetAppDisplayName(kAppName);
        SetVendorName(kVendorName);
        SetVendorDisplayName(kVendorName);
        FindInstallPrefix();
        const ConfigPaths paths = InitPaths(kAppName, kVendorName);
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        wxImage::AddHandler(new wxPNGHandler);

        // The resident program reports a settings file it cannot read; here it is only left
        // alone. The viewer writes its own group and keeps the rest as the file holds it.
        ConfigStore* store = OpenConfigStore(kAppName, kVendorName, paths.userFile, paths.allUsersFile);
        store->SetWrittenEntries(WrittenEntries::GroupOnly, kHelpViewerSettingsGroup);
        wxConfigBase::Set(store);

        SetupLanguage(static_cast<int>(language));
        CreateHelpController(wxFileName(book));
        // Ended before its window showed, or without a window: nothing to save.
        return !endAsked && ShowHelp() && ViewerHelpFrame();
    }

    int OnExit() override {
        DestroyHelpController();
        std::string error;
        if (!CloseConfigStore(wxConfigBase::Set(nullptr), &error))
            std::fprintf(stderr, "quietlight: %s\n", error.c_str());
        return static_cast<int>(ViewerExit::Closed);
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(HelpViewerApp);

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quietlight-help LANGUAGE BOOK\n");
        return static_cast<int>(ViewerExit::BadArguments);
    }
    // Before the toolkit: a signal that comes while the program starts waits for the event loop
    // instead of ending the process at once, which would lose the window's settings.
    g_unix_signal_add(SIGUSR1, OnRaiseSignal, nullptr);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(signal, OnEndSignal, nullptr);
    // This program never draws with OpenGL: GTK would load a software stack for nothing.
    if (!std::getenv("GDK_GL")) setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
}
