/*
 * Derives the book's path from the executable's: /opt/app.bin in French gives /opt/appHelp_fr.htb.
 */
#include "ui/help_book_file.h"

#include "ui/language.h"

wxFileName HelpBookFile(const wxString& executable, int lang) {
    wxFileName book(executable);
    book.SetFullName(book.GetName() + (lang == kLangFrench ? "Help_fr.htb" : "Help_en.htb"));
    return book;
}
