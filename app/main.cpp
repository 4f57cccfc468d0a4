// Quietlight's entry point.

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/log.h>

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

} // namespace

int main(int argc, char** argv) {
    if (!HaveDisplay()) {
        std::fprintf(stderr, "quietlight: no graphical display (DISPLAY is not set); "
                             "start it from a desktop session.\n");
        return 1;
    }
    wxSetAssertHandler(AssertToStderr);
    return wxEntry(argc, argv);
}
