/*
 * Builds the site's addresses by joining fixed parts onto the base URL, with the language settled
 * once in the constructor.
 */
#include "update/update_site.h"

#include "ui/language.h"

namespace {

const char kDownloadFolder[] = "download/";

} // namespace

UpdateSite::UpdateSite(const wxString& baseUrl, const wxString& appName, int language)
    : m_baseUrl(baseUrl),
      m_appName(appName),
      m_langCode(language == kLangFrench ? "fr" : "en"),
      m_softwarePath(language == kLangFrench ? "logiciels/" : "software/") {}

wxString UpdateSite::DocumentUrl() const {
    return m_baseUrl + kDownloadFolder + QUIETLIGHT_UPDATE_DOCUMENT_NAME;
}

wxString UpdateSite::InstallerUrl() const {
    return m_baseUrl + kDownloadFolder + QUIETLIGHT_INSTALLER_NAME;
}

// Language 79 and the name "Abc" give the base URL followed by "fr/logiciels/abc/"; another
// language gives "en/software/abc/".
wxString UpdateSite::WebPageUrl() const {
    return m_baseUrl + m_langCode + "/" + m_softwarePath + m_appName.Lower() + "/";
}
