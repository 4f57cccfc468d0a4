#pragma once
// Where the help book of a language lies: beside the program's executable.

#include <wx/filename.h>
#include <wx/string.h>

// The book of language `lang` (79 French, anything else English) for the executable at
// `executable`: in its folder, its base name followed by "Help_fr.htb" or "Help_en.htb".
wxFileName HelpBookFile(const wxString& executable, int lang);
