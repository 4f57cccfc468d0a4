#pragma once
// The help viewer: one HTML help book per language, beside the executable, shown by the
// toolkit's help controller in a frame of its own.

#include <wx/string.h>

class wxFileName;

// Set once the archive file-system handler is registered; the help book is loaded only then.
extern bool helpBookReady;

// The book of language `lang` (79 French, anything else English) for the executable at
// `executable`: in its folder, its base name followed by "Help_fr.htb" or "Help_en.htb".
wxFileName HelpBookFile(const wxString& executable, int lang);

// Replaces the help controller by one holding the book of language `lang` (57 or 79) beside
// the running executable. A help frame that is open closes.
void LoadHelpBook(int lang);

// Replaces the help controller by one holding `book`; false when the book could not be read
// (the controller then stays, without a book).
bool CreateHelpController(const wxFileName& book);

// Opens the help frame on the book's contents, or brings it to the front; false when no help
// controller exists or the book has no contents.
bool ShowHelp();

// Closes the help frame, if it is open, saving the viewer's settings; for the end of the
// program, while the configuration store is still installed.
void CloseHelp();
