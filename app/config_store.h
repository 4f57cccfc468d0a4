#pragma once
// The configuration store over the per-user and all-users INI files.

#include <wx/fileconf.h>

// Opens the store over `localFile` (read and written) and `globalFile` (read only). A damaged
// file is read as far as it goes without a word: what cannot be read keeps its default, and a
// line that is not UTF-8 is read as Latin-1.
// Values are taken as written: "$HOME" in a stored path stays "$HOME".
wxFileConfig* OpenConfigStore(const wxString& appName, const wxString& vendorName,
                              const wxString& localFile, const wxString& globalFile);

// Writes every entry of `store` to `path` as a fresh UTF-8 INI file, each key once, through a
// temporary file renamed over the old one. The toolkit's own save would keep the damage of the
// file it read (duplicated keys, stray lines, other encodings). False, reported by the toolkit,
// when the file cannot be written.
bool WriteConfigStore(wxConfigBase& store, const wxString& path);

// Writes `store` to `localFile` as above and deletes it without letting it save again.
void CloseConfigStore(wxFileConfig* store, const wxString& localFile);
