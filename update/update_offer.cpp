// The offer of a newer version, and the product's web page.
#include <wx/translation.h>
#include <wx/utils.h>

#include "update/nupdate.h"
#include "update/nupdate_dialog.h"
#include "update/update_window.h"

wxString NUpdate::NotesHtml() const {
    wxString html = "<html><body>\n";
    for (size_t i = 0; i < m_notes.size(); ++i) {
        html << "<p><font color='blue'><b>" << wxGetTranslation("Version ") << m_versions[i]
             << "</b></font></p>\n"
             << "<p>" << m_notes[i] << "</p>\n";
    }
    html << "</body></html>\n";
    return html;
}

int NUpdate::AskUser() {
    if (m_updateFound == 0) return -1;
    const wxString heading =
        wxGetTranslation("A new version of ") + m_appName + wxGetTranslation(" is available!");
    const wxString detail = m_appName + " version " + m_versions[0] +
                            wxGetTranslation(" is available (you have ") + m_appVersion + ").";

    NUpdateDialog dialog(heading, detail, NotesHtml());
    MarkUpdateWindow(dialog);
    if (m_bitmap.IsOk()) dialog.SetBitmap(m_bitmap);
    if (m_interactive == 1) {
        dialog.HideDontAsk();
        dialog.SetLaterLabel(wxGetTranslation("Cancel"));
        dialog.Fit();
    }
    switch (dialog.ShowModal()) {
        case wxID_PREFERENCES: return 3;
        case wxID_OK: return 1;
        case wxID_OPEN: return 2;
        default: return 0;
    }
}

wxString NUpdate::WebPageUrl() const {
    return m_baseUrl + m_langCode + "/" + m_softwarePath + m_appName.Lower() + "/";
}

bool NUpdate::OpenWebPage() {
    if (m_updateFound == 0) return false;
    return wxLaunchDefaultBrowser(WebPageUrl(), 0);
}
