#include "update/installer_download.h"

#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "base/monotonic_clock.h"
#include "net/download_progress_dialog.h"
#include "net/file_stream.h"
#include "net/http_download.h"
#include "ui/button_label.h"
#include "update/installer_verification.h"
#include "update/local_copies.h"
#include "update/update_transfers.h"
#include "update/update_window.h"

namespace {

void ShowError(const wxString& message) {
    wxMessageBox(message, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
}

} // namespace

UpdateResult InstallerDownload::Run(const UpdateDocument& document) {
    DownloadProgressDialog progress(wxGetTranslation("Update"),
                                    wxGetTranslation("Downloading installation program..."),
                                    MonotonicTickCount);
    // The dialog's own Cancel has the toolkit's stock label, in the session's language.
    SetButtonText(progress.CancelButton(), wxGetTranslation("Cancel"));
    progress.Fit();
    MarkUpdateWindow(progress);
    // A failed transfer is told over its progress dialog, which stays until the message closes.
    const UpdateResult result = Fetch(document, progress);
    if (result == UpdateResult::NotDownloaded) {
        ShowError(
            wxGetTranslation("Unable to download installation program!\n\nYou may try later."));
    } else if (result == UpdateResult::NotVerified) {
        ShowError(wxGetTranslation(
            "The downloaded installation program could not be verified and was not started."));
    }
    return result;
}

UpdateResult InstallerDownload::Fetch(const UpdateDocument& document,
                                      DownloadProgress& progress) {
    m_path = LocalInstallerPath();
    // A session that ends meanwhile stops the transfer and waits for the clean-up below.
    const SessionEndDeferred deferred;
    // Created afresh for the user alone, never through a link; not executable until verified.
    // When it cannot be created, nothing is fetched.
    OutputFile out;
    DownloadResult transfer = DownloadResult::NotStarted;
    if (!m_path.empty() && out.OpenNew(m_path)) {
        HttpDownloader downloader;
        transfer = downloader.Download(m_site.InstallerUrl(), &out, &progress, InstallerTransfer());
    }
    out.Close();
    // Nothing resumes from a partial file, and the private folder is usually in memory: only a
    // verified installer stays, to run.
    const bool verified = transfer == DownloadResult::Complete &&
                          VerifyAndMarkExecutable(std::string(m_path.fn_str()),
                                                  std::string(document.signature.utf8_str()),
                                                  m_publicKey);
    if (!verified && !m_path.empty()) unlink(m_path.fn_str());

    if (transfer == DownloadResult::Cancelled) return UpdateResult::Cancelled;
    if (transfer != DownloadResult::Complete) return UpdateResult::NotDownloaded;
    return verified ? UpdateResult::Downloaded : UpdateResult::NotVerified;
}
