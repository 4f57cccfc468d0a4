#pragma once
// The toolkit's file loader for translation catalogs, with each file checked before the
// toolkit parses it: a damaged catalog is skipped with one line on stderr and its texts stay
// in English.

#include <wx/translation.h>

class CheckedCatalogLoader : public wxFileTranslationsLoader {
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override;
};

// The file the toolkit's loader would take for `domain` in `lang` (the first one found in its
// search folders), or empty when there is none.
wxString FindCatalogFile(const wxString& domain, const wxString& lang);
