#pragma once
// The addresses of the update site: its two files in the download folder, and the product's
// web page in the display language.

#include <wx/string.h>

class UpdateSite {
public:
    // `baseUrl` ends in "/"; `language` is the display language as stored in the settings (79
    // French, else English).
    UpdateSite(const wxString& baseUrl, const wxString& appName, int language);

    const wxString& BaseUrl() const { return m_baseUrl; }
    // The language of the release notes to read: "fr" or "en".
    const wxString& LanguageCode() const { return m_langCode; }
    wxString DocumentUrl() const;
    // A self-contained Linux installer; its name carries no version, so it is always the newest
    // one.
    wxString InstallerUrl() const;
    wxString WebPageUrl() const;

private:
    wxString m_baseUrl;
    wxString m_appName;
    wxString m_langCode;
    wxString m_softwarePath;
};
