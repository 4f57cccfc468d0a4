#include "ui/language.h"

#include <wx/intl.h>
#include <wx/translation.h>

#include "app/prefs.h"
#include "ui/help.h"

wxString frenchCatalogs[4] = {"wx_fr", "_fr", "nwx_fr", "nlibwx_fr"};

namespace {

// Stored codes follow the older numbering, where French and its variants were 79 to 84; this
// toolkit numbers them differently, so both are recognised.
bool IsFrenchCode(int code) {
    if (code >= 79 && code <= 84) return true;
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(code);
    return info && info->CanonicalName.StartsWith("fr");
}

} // namespace

int ResolveLanguage(int code) {
    if (code == kLangSystem) {
        code = wxLocale::GetSystemLanguage();
        if (code == wxLANGUAGE_DEFAULT || code == wxLANGUAGE_UNKNOWN) return kLangEnglish;
    }
    return IsFrenchCode(code) ? kLangFrench : kLangEnglish;
}

void SetupLanguage(int code) {
    auto* translations = new wxTranslations;
    lang_affichage = ResolveLanguage(code);
    if (lang_affichage == kLangFrench) {
        // Told its language, the loader finds the French catalogs under any locale.
        translations->SetLanguage(wxLANGUAGE_FRENCH);
        for (const wxString& domain : frenchCatalogs)
            translations->AddCatalog(domain, wxLANGUAGE_ENGLISH_US);
    }
    wxTranslations::Set(translations);
    if (helpBookReady) LoadHelpBook(lang_affichage);
}
