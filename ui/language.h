#pragma once
// The user-interface language: English (the texts as written) or French (four catalogs).

#include <wx/string.h>

// Language codes as stored in the configuration file.
constexpr int kLangSystem = 0;
constexpr int kLangEnglish = 57;
constexpr int kLangFrench = 79;

// The French catalog domains in the order they are added; [1] is completed with the
// application name at start-up.
extern wxString frenchCatalogs[4];

// Maps a stored code (0 = the system's language, or a toolkit language id) to 57 or 79.
int ResolveLanguage(int code);

// Resolves `code`, records it in lang_affichage and installs the catalogs of that language.
void SetupLanguage(int code);
