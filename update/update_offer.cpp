/*
 * Builds the release notes page and runs the dialog that offers the update. Ask() first rules out
 * the cases in which nothing is shown, then adapts the dialog to the kind of check and to
 * package-managed systems, and last maps the button id that closed it to an UpdateResult. Acting
 * on the choice is left to the caller.
 */
#include "update/update_offer.h"

#include <cstdio>
#include <wx/translation.h>

#include "update/refused_version.h"
#include "update/update_offer_dialog.h"
#include "update/update_window.h"

wxString ReleaseNotesHtml(const UpdateDocument& document) {
    wxString html = "<html><body>\n";
    for (const Release& release : document.releases) {
        html << "<p><font color='blue'><b>" << wxGetTranslation("Version ") << release.version
             << "</b></font></p>\n"
             << "<p>" << release.notes << "</p>\n";
    }
    html << "</body></html>\n";
    return html;
}

bool UpdateOffer::RefusedAtStartup(const UpdateDocument& document) const {
    if (m_kind != UpdateCheckKind::AtStartup) return false;
    // The refusal is matched on the exact version text: after 2.2 was refused, 2.3 is offered.
    if (document.NewestVersion() != ReadRefusedVersion(RefusedVersionPath())) return false;
    std::fprintf(stderr, "quietlight: %s is not offered at start-up: the installer refused it\n",
                 static_cast<const char*>(document.NewestVersion().utf8_str()));
    return true;
}

UpdateResult UpdateOffer::Ask(const UpdateDocument& document) const {
    // Must come before RefusedAtStartup(), which may call NewestVersion() and so needs a first
    // release.
    if (!document.NewerFound()) return UpdateResult::NothingNewer;
    if (RefusedAtStartup(document)) return UpdateResult::RefusedBefore;
    const wxString heading =
        wxGetTranslation("A new version of ") + m_appName + wxGetTranslation(" is available!");
    const wxString detail = m_appName + " version " + document.NewestVersion() +
                            wxGetTranslation(" is available (you have ") + m_runningVersion + ").";

    UpdateOfferDialog dialog(heading, detail, ReleaseNotesHtml(document));
    MarkUpdateWindow(dialog);
    if (m_bitmap.IsOk()) dialog.SetBitmap(m_bitmap);
    if (m_fromPackageManager) dialog.LeaveInstallToPackageManager();
    if (m_kind == UpdateCheckKind::OnRequest) {
        dialog.HideDontAsk();
        dialog.SetLaterLabel(wxGetTranslation("Cancel"));
        dialog.Fit();
    }
    // Later, Escape and the window's close box end with wxID_CANCEL and land in the default.
    switch (dialog.ShowModal()) {
        case wxID_PREFERENCES: return UpdateResult::DontAskAgain;
        case wxID_OK: return UpdateResult::Install;
        case wxID_OPEN: return UpdateResult::GoToWebsite;
        default: return UpdateResult::Later;
    }
}
