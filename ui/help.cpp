#include "ui/help.h"

#include <cstdio>
#include <wx/filename.h>
#include <wx/html/helpfrm.h>
#include <wx/log.h>

#include "ui/help_book_check.h"
#include "ui/help_controller.h"
#include "ui/help_index_order.h"
#include "ui/log_to_stderr.h"

namespace {

// The viewer's controller; it lives to the end of the process.
HelpController* helpController = nullptr;

} // namespace

bool CreateHelpController(const wxFileName& book) {
    delete helpController;
    helpController = nullptr;
    helpController = new HelpController;
    // A missing book is not reported: the viewer then opens empty.
    if (!book.FileExists()) return false;
    // The book is read only within bounds; past them the viewer opens empty too, and the
    // toolkit's own complaints about a book go to stderr rather than to message boxes.
    ScopedLogToStderr toStderr;
    const std::string problem = HelpBookProblem(book.GetFullPath());
    if (!problem.empty()) {
        std::fprintf(stderr, "quietlight: the help book %s is not used: %s\n",
                     static_cast<const char*>(book.GetFullPath().utf8_str()), problem.c_str());
        std::fflush(stderr);
        return false;
    }
    if (!helpController->AddBook(book, false)) return false;
    SortHelpIndex(*helpController->GetHelpData());
    return true;
}

bool ShowHelp() {
    if (!helpController) return false;
    // A page the book names but lacks is reported on stderr, not in a message box.
    ScopedLogToStderr toStderr;
    return helpController->DisplayContents();
}

wxFrame* ViewerHelpFrame() { return helpController ? helpController->GetFrame() : nullptr; }

void DestroyHelpController() {
    delete helpController;
    helpController = nullptr;
}
