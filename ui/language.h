#pragma once
// The user-interface language: English (the texts as written) or French (four catalogs).

#include <array>
#include <wx/string.h>

// Language codes as stored in the configuration file. They keep the numbers of the toolkit's
// older language list (French variants were 80 to 84 there), whatever this toolkit numbers them.
constexpr int kLangSystem = 0;
constexpr int kLangEnglish = 57;
constexpr int kLangFrench = 79;

// The French catalog domains in the order they are added: the toolkit's, the program's own,
// and the two of its reusable classes.
const std::array<wxString, 4>& FrenchCatalogDomains();

// The stored code (57 or 79) of a language as this toolkit numbers it (wxLanguage): 79 for
// French and every regional French, 57 for anything else, unknown included.
int StoredCodeOfToolkitLanguage(int toolkitLanguage);

// Maps a stored code (0 = the system's language) to 57 or 79.
int ResolveLanguage(int code);

// Resolves `code` and installs the catalogs of that language; returns the language resolved (57 or 79), which the settings then hold.
int SetupLanguage(int code);
