#include "app/help_viewer.h"

#include <cstdio>
#include <string>
#include <vector>
#include <wx/translation.h>

#include "app/child_start_message.h"
#include "base/child_program.h"
#include "base/config_paths.h"
#include "base/libexec_path.h"
#include "ui/help_book_file.h"
#include "ui/wayland_activation.h"

namespace {

constexpr char kViewerProgram[] = "quietlight-help";

// The running viewer; it lives to the end of the process (the viewer is ended before).
ChildProgram& Viewer() {
    static ChildProgram* viewer = new ChildProgram;
    return *viewer;
}

void OnViewerEnd(ChildEnd end, int code) {
    // Closed by the user, or asked to end: nothing to say.
    if (end == ChildEnd::Exited && code == 0) return;
    if (end == ChildEnd::Killed)
        std::fprintf(stderr, "quietlight: the help viewer %s ended by signal %d\n", kViewerProgram, code);
    else
        std::fprintf(stderr, "quietlight: the help viewer %s ended with status %d\n", kViewerProgram, code);
    std::fflush(stderr);
}

} // namespace

void ShowHelpViewer(int language) {
    ChildProgram& viewer = Viewer();
    if (viewer.Running()) {
        // On Wayland the compositor brings the window forward only for a token it gave out.
        viewer.AskToRaise(NewActivationToken());
        return;
    }
    std::string program = LibexecProgramPath(kViewerProgram);
    ChildStart started = ChildStart::Missing;
    if (program.empty()) {
        started = WhyHelperNotFound(kViewerProgram, program);
    } else {
        const std::string exe = ExecutablePathBytes();
        const wxString book = HelpBookFile(wxString::FromUTF8(exe.data(), exe.size()), language).GetFullPath();
        const std::vector<std::string> argv = {program, std::to_string(language),
                                               std::string(book.fn_str())};
        started = viewer.Start(argv, OnViewerEnd);
    }
    TellChildNotStarted(started, wxGetTranslation("the help viewer"), program);
}

void EndHelpViewer() {
    ChildProgram& viewer = Viewer();
    if (viewer.Running()) viewer.EndWithin(kHelpViewerEndGrace);
}
