#include "ui/help.h"

#include <wx/filename.h>
#include <wx/html/helpfrm.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "ui/help_controller.h"
#include "ui/language.h"

bool helpBookReady = false;

namespace {

// The controller of the language in force; it lives to the end of the process.
NHelpController* helpController = nullptr;

} // namespace

wxFileName HelpBookFile(const wxString& executable, int lang) {
    wxFileName book(executable);
    book.SetFullName(book.GetName() + (lang == kLangFrench ? "Help_fr.htb" : "Help_en.htb"));
    return book;
}

void LoadHelpBook(int lang) {
    CreateHelpController(HelpBookFile(wxStandardPaths::Get().GetExecutablePath(), lang));
}

bool CreateHelpController(const wxFileName& book) {
    delete helpController;
    helpController = nullptr;
    helpController = new NHelpController;
    // A missing or damaged book is not reported: the viewer then opens empty.
    wxLogNull quiet;
    return helpController->AddBook(book, false);
}

bool ShowHelp() {
    if (!helpController) return false;
    return helpController->DisplayContents();
}

void CloseHelp() {
    if (!helpController) return;
    if (wxHtmlHelpFrame* frame = helpController->GetFrame()) frame->Close(true);
}
