// Quietlight's entry point.

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/command_line.h"
#include "app/quietlight_app.h"

wxIMPLEMENT_APP_NO_MAIN(QuietlightApp);

namespace {

// The toolkit's failed-assertion dialog is for its developers; users get a line on stderr.
void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    std::fprintf(stderr, "quietlight: %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                 line, static_cast<const char*>(func.utf8_str()),
                 static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()));
}

bool HaveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The name the program was started by, as the toolkit takes it for the application's name: the
// single-instance channel is named after it.
std::string ProgramName(const char* argv0) {
    wxString name;
    wxFileName::SplitPath(wxString::FromUTF8(argv0 ? argv0 : "quietlight"), nullptr, &name, nullptr);
    return name.utf8_string();
}

} // namespace

int main(int argc, char** argv) {
    // Options of this program's are carried out here, before any display is opened.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLineAction::Start)
        return static_cast<int>(RunCommandLine(line, ProgramName(argc > 0 ? argv[0] : nullptr)));
    if (!HaveDisplay()) {
        std::fprintf(stderr, "quietlight: no graphical display (DISPLAY is not set); "
                             "start it from a desktop session.\n");
        return 1;
    }
    wxSetAssertHandler(AssertToStderr);
    return wxEntry(argc, argv);
}
