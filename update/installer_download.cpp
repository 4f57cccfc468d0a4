// Fetching the installer of the newest version, proving it comes from the maker, and starting it.
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "base/monotonic_clock.h"
#include "net/download_progress_dialog.h"
#include "net/file_stream.h"
#include "net/http_download.h"
#include "ui/button_label.h"
#include "update/installer_launcher.h"
#include "update/installer_verification.h"
#include "update/update_settings.h"
#include "update/update_transfers.h"
#include "update/update_window.h"
#include "update/updater.h"

namespace {

void ShowError(const wxString& message) {
    wxMessageBox(message, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
}

} // namespace

InstallerOutcome Updater::DownloadAndLaunch() {
    // Its offer has no Install button; nothing else may fetch an installer for it either.
    if (m_fromPackageManager) return InstallerOutcome::NotStarted;
    DownloadProgressDialog progress(wxGetTranslation("Update"),
                                    wxGetTranslation("Downloading installation program..."),
                                    MonotonicTickCount);
    // The dialog's own Cancel has the toolkit's stock label, in the session's language.
    SetButtonText(progress.CancelButton(), wxGetTranslation("Cancel"));
    progress.Fit();
    MarkUpdateWindow(progress);
    HttpDownloader downloader;
    OutputFile out;

    const wxString url = m_baseUrl + m_downloadPath + m_setupFileName;
    const wxString path = InstallerPath();

    if (!NewerFound()) {
        ShowError(wxGetTranslation("Initialization error!\n\nYou may try later."));
        return InstallerOutcome::NothingNewer;
    }

    // Created afresh for the user alone, never through a link; not executable until verified.
    // When it cannot be created, nothing is fetched.
    DownloadResult result = DownloadResult::NotStarted;
    bool verified = false;
    {
        // A session that ends meanwhile stops the transfer and waits for the clean-up below.
        const SessionEndDeferred deferred;
        if (!m_tempDir.empty() && out.OpenNew(path))
            result = downloader.Download(url, &out, &progress, InstallerTransfer());
        out.Close();
        // Nothing resumes from a partial file, and the private folder is usually in memory:
        // only a verified installer stays, to run.
        verified = result == DownloadResult::Complete &&
                   VerifyAndMarkExecutable(std::string(path.fn_str()),
                                           std::string(m_signature.utf8_str()), UpdatePublicKey());
        if (!verified && !m_tempDir.empty()) unlink(path.fn_str());
    }

    if (result == DownloadResult::Cancelled) return InstallerOutcome::Cancelled;
    if (result != DownloadResult::Complete) {
        ShowError(
            wxGetTranslation("Unable to download installation program!\n\nYou may try later."));
        return InstallerOutcome::NotDownloaded;
    }
    if (!verified) {
        ShowError(wxGetTranslation(
            "The downloaded installation program could not be verified and was not started."));
        return InstallerOutcome::NotVerified;
    }
    if (!LaunchInstaller(path, m_versions[0])) {
        ShowError(wxGetTranslation("Unable to launch update program!\n\nYou may try later."));
        return InstallerOutcome::NotStarted;
    }
    return InstallerOutcome::Started;
}
