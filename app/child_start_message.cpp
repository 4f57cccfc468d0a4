/*
 * Tells the user that a helper program did not start, in a translated message box and an English
 * line on stderr. When a helper was not found at all, WhyHelperNotFound first supplies the reason
 * and the path that TellChildNotStarted then shows.
 */
#include "app/child_start_message.h"

#include <cstdio>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/libexec_path.h"

namespace {

wxString Reason(ChildStart why) {
    switch (why) {
        case ChildStart::Missing: return wxGetTranslation("The file is missing.");
        case ChildStart::NotExecutable: return wxGetTranslation("The system does not allow the file to run.");
        case ChildStart::NotAProgram:
            return wxGetTranslation("The file is not a program: it may be damaged.");
        case ChildStart::Started:
        case ChildStart::Busy:
        case ChildStart::Failed: break;
    }
    // Failed ends here. Started and Busy would too, but TellChildNotStarted returns before asking
    // for a reason.
    return wxGetTranslation("The system could not start it.");
}

const char* ReasonForLog(ChildStart why) {
    switch (why) {
        case ChildStart::Missing: return "is missing";
        case ChildStart::NotExecutable: return "is not allowed to run";
        case ChildStart::NotAProgram: return "is not a program (damaged?)";
        case ChildStart::Started:
        case ChildStart::Busy:
        case ChildStart::Failed: break;
    }
    return "could not be started";
}

} // namespace

void TellChildNotStarted(ChildStart why, const wxString& what, const std::string& path) {
    if (why == ChildStart::Started || why == ChildStart::Busy) return;
    // "bin/../libexec/..." as the folder the user would look in.
    wxFileName file(wxString(path.c_str(), *wxConvFileName));
    // Folds the dots in the path: /opt/bin/../libexec/x becomes /opt/libexec/x. The bare name of a
    // missing helper is relative and stays as it is.
    if (file.IsAbsolute()) file.Normalize(wxPATH_NORM_DOTS);
    const wxString shown = file.GetFullPath();
    // Written before the box, which blocks until the user closes it, so the line is out even if
    // nobody answers.
    std::fprintf(stderr, "quietlight: %s %s\n", static_cast<const char*>(shown.fn_str()), ReasonForLog(why));
    std::fflush(stderr);
    // TRANSLATORS: %s are the program ("the update program"), its file, and the reason.
    const wxString text =
        wxString::Format(wxGetTranslation("Cannot start %s:\n%s\n\n%s\n\nInstalling Quietlight again should repair it."),
                         what, shown, Reason(why));
    wxMessageBox(text, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
}

ChildStart WhyHelperNotFound(const char* name, std::string& path) {
    // Readable where an executable one was looked for: there, but not executable.
    path = LibexecModulePath(name);
    if (!path.empty()) return ChildStart::NotExecutable;
    path = name;
    return ChildStart::Missing;
}
