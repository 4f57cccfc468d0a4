// The offer of a newer version, and the product's web page.
#include <wx/translation.h>
#include <wx/utils.h>

#include "update/update_offer_dialog.h"
#include "update/update_window.h"
#include "update/updater.h"

wxString Updater::NotesHtml() const {
    wxString html = "<html><body>\n";
    for (size_t i = 0; i < m_notes.size(); ++i) {
        html << "<p><font color='blue'><b>" << wxGetTranslation("Version ") << m_versions[i]
             << "</b></font></p>\n"
             << "<p>" << m_notes[i] << "</p>\n";
    }
    html << "</body></html>\n";
    return html;
}

OfferChoice Updater::AskUser() {
    if (!NewerFound()) return OfferChoice::NoOffer;
    const wxString heading =
        wxGetTranslation("A new version of ") + m_appName + wxGetTranslation(" is available!");
    const wxString detail = m_appName + " version " + m_versions[0] +
                            wxGetTranslation(" is available (you have ") + m_appVersion + ").";

    UpdateOfferDialog dialog(heading, detail, NotesHtml());
    MarkUpdateWindow(dialog);
    if (m_bitmap.IsOk()) dialog.SetBitmap(m_bitmap);
    if (m_fromPackageManager) dialog.LeaveInstallToPackageManager();
    if (m_kind == UpdateCheckKind::OnRequest) {
        dialog.HideDontAsk();
        dialog.SetLaterLabel(wxGetTranslation("Cancel"));
        dialog.Fit();
    }
    switch (dialog.ShowModal()) {
        case wxID_PREFERENCES: return OfferChoice::DontAskAgain;
        case wxID_OK: return OfferChoice::Install;
        case wxID_OPEN: return OfferChoice::GoToWebsite;
        default: return OfferChoice::Later;
    }
}

wxString Updater::WebPageUrl() const {
    return m_baseUrl + m_langCode + "/" + m_softwarePath + m_appName.Lower() + "/";
}

bool Updater::OpenWebPage() {
    if (!NewerFound()) return false;
    return wxLaunchDefaultBrowser(WebPageUrl(), 0);
}
