#pragma once
// Where the help book of a language lies: in the program's data folder, share/quietlight/ of the
// tree its executable is installed in.

#include <wx/filename.h>
#include <wx/string.h>

// The book of language `lang` (79 French, anything else English) for the executable at
// `executable`: its base name followed by "Help_fr.htb" or "Help_en.htb", in
// <exe folder>/../share/quietlight/ (an installed tree: a prefix, a system package, one of the
// installer's version folders). In the build folder, where the programs are at the top, the
// books are in <exe folder>/share/quietlight/: that one when only it exists.
wxFileName HelpBookFile(const wxString& executable, int lang);
