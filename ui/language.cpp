#include "ui/language.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include "base/app_names.h"
#include "ui/checked_catalog_loader.h"

// The toolkit's own catalog: "wx_fr", the copy installed with the program, or in a system
// package the system's catalog of the toolkit itself.
#ifndef QUIETLIGHT_TOOLKIT_CATALOG
#define QUIETLIGHT_TOOLKIT_CATALOG "wx_fr"
#endif

const std::array<wxString, 4>& FrenchCatalogDomains() {
    static const std::array<wxString, 4> domains = {QUIETLIGHT_TOOLKIT_CATALOG, kAppName + "_fr", "nwx_fr",
                                                    "nlibwx_fr"};
    return domains;
}

namespace {

// The stored French variants (Belgium, Canada, Luxembourg, Monaco, Switzerland).
constexpr int kStoredFrenchVariantFirst = 80;
constexpr int kStoredFrenchVariantLast = 84;

// The toolkit finds the system's language in the locale variables of the environment only,
// where French is named by its code ("fr", "fr_CA.UTF-8") or its English name ("French"). Where
// no such variable holds "fr" in any case, the answer cannot be French, and the toolkit need not
// be asked: it builds a table of every language it knows to answer (a millisecond of start-up
// and a quarter of a megabyte kept to the end; the French catalogs need it all the same).
bool EnvironmentMayNameFrench() {
    for (char** entry = environ; *entry; ++entry) {
        const char* value = std::strchr(*entry, '=');
        if (!value) continue;
        const std::string name(*entry, static_cast<std::size_t>(value - *entry));
        const bool locale = name == "LANG" || name == "LANGUAGE" || name == "WXLANGUAGE" ||
                            name.compare(0, 3, "LC_") == 0;
        if (locale && strcasestr(value + 1, "fr")) return true;
    }
    return false;
}

} // namespace

int StoredCodeOfToolkitLanguage(int toolkitLanguage) {
    // This toolkit lists French and its regional forms as one contiguous block.
    const bool french = toolkitLanguage >= wxLANGUAGE_FRENCH &&
                        toolkitLanguage <= wxLANGUAGE_FRENCH_WALLIS_AND_FUTUNA;
    return french ? kLangFrench : kLangEnglish;
}

int ResolveLanguage(int code) {
    if (code == kLangSystem) {
        if (!EnvironmentMayNameFrench()) return kLangEnglish;
        return StoredCodeOfToolkitLanguage(wxLocale::GetSystemLanguage());
    }
    const bool french =
        code == kLangFrench || (code >= kStoredFrenchVariantFirst && code <= kStoredFrenchVariantLast);
    return french ? kLangFrench : kLangEnglish;
}

int SetupLanguage(int code) {
    auto* translations = new wxTranslations;
    translations->SetLoader(new CheckedCatalogLoader);
    const int language = ResolveLanguage(code);
    if (language == kLangFrench) {
        // Told its language, the loader finds the French catalogs under any locale. A catalog
        // that is missing or damaged is left out; the others still load.
        translations->SetLanguage(wxLANGUAGE_FRENCH);
        for (const wxString& domain : FrenchCatalogDomains())
            translations->AddCatalog(domain, wxLANGUAGE_ENGLISH_US);
    }
    wxTranslations::Set(translations);
    return language;
}
