// Fetching the installer of the newest version, proving it comes from the maker, and starting it.
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "base/button_label.h"
#include "base/monotonic_clock.h"
#include "net/ncurl.h"
#include "net/ncurl_progress_graph.h"
#include "net/nstream.h"
#include "update/installer_launcher.h"
#include "update/installer_verification.h"
#include "update/nupdate.h"
#include "update/update_settings.h"
#include "update/update_transfers.h"
#include "update/update_window.h"

namespace {

void ShowError(const wxString& message) {
    wxMessageBox(message, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
}

} // namespace

int NUpdate::DownloadAndLaunch() {
    NCurlProgressGraph progress(wxGetTranslation("Update"),
                                wxGetTranslation("Downloading installation program..."),
                                MonotonicTickCount);
    // The dialog's own Cancel has the toolkit's stock label, in the session's language.
    SetButtonText(progress.CancelButton(), wxGetTranslation("Cancel"));
    progress.Fit();
    MarkUpdateWindow(progress);
    NCurl curl;
    NStreamOut out;

    const wxString url = m_baseUrl + m_downloadPath + m_setupFileName;
    const wxString path = m_tempDir + m_setupFileName;

    if (m_updateFound == 0) {
        ShowError(wxGetTranslation("Initialization error!\n\nYou may try later."));
        return -1;
    }

    // Created afresh for the user alone, never through a link; not executable until verified.
    int result = 2;
    bool verified = false;
    {
        // A session that ends meanwhile stops the transfer and waits for the clean-up below.
        const SessionEndDeferred deferred;
        if (!m_tempDir.empty() && out.OpenNew(path))
            result = curl.Download(url, &out, &progress, InstallerTransfer());
        out.Close();
        // Nothing resumes from a partial file, and the private folder is usually in memory:
        // only a verified installer stays, to run.
        verified = result == 0 && VerifyAndMarkExecutable(std::string(path.fn_str()),
                                           std::string(m_signature.utf8_str()), UpdatePublicKey());
        if (!verified && !m_tempDir.empty()) unlink(path.fn_str());
    }

    if (result == 42) return 0;
    if (result != 0) {
        ShowError(
            wxGetTranslation("Unable to download installation program!\n\nYou may try later."));
        return -2;
    }
    if (!verified) {
        ShowError(wxGetTranslation(
            "The downloaded installation program could not be verified and was not started."));
        return -3;
    }
    if (!LaunchInstaller(path, m_versions[0])) {
        ShowError(wxGetTranslation("Unable to launch update program!\n\nYou may try later."));
        return -3;
    }
    return 1;
}
