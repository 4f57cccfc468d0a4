/*
 * Derives the book's path from the executable's own, trying the installed tree before the build
 * folder.
 */
#include "ui/help_book_file.h"

#include "ui/language.h"

namespace {

wxFileName BookIn(wxFileName folder, const wxString& name) {
    folder.AppendDir("share");
    folder.AppendDir("quietlight");
    folder.SetFullName(name);
    return folder;
}

} // namespace

wxFileName HelpBookFile(const wxString& executable, int lang) {
    const wxFileName exe(executable);
    const wxString name = exe.GetName() + (lang == kLangFrench ? "Help_fr.htb" : "Help_en.htb");
    wxFileName prefix = wxFileName::DirName(exe.GetPath());
    // For /opt/q/bin/app the prefix becomes /opt/q.
    prefix.RemoveLastDir();
    const wxFileName installed = BookIn(prefix, name);
    if (installed.FileExists()) return installed;
    const wxFileName built = BookIn(wxFileName::DirName(exe.GetPath()), name);
    // With neither file present the installed path is returned, so callers must check that it
    // exists.
    return built.FileExists() ? built : installed;
}
