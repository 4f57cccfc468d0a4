// Fetching the installer of the newest version, proving it comes from the maker, and starting it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/early_signals.h"
#include "net/ncurl.h"
#include "net/ncurl_progress_graph.h"
#include "net/nstream.h"
#include "update/installer_launcher.h"
#include "update/nupdate.h"
#include "update/signature_verifier.h"
#include "update/update_settings.h"
#include "update/update_transfers.h"
#include "update/update_window.h"

namespace {

void ShowError(const wxString& message) {
    wxMessageBox(message, wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
}

// Verifies the file at `path` and, only when it is the maker's, makes it executable for its
// owner. The checks and the change of mode go through one open descriptor of a regular file
// of ours, so what was checked is what becomes executable.
bool VerifyAndMarkExecutable(const wxString& path, const wxString& signature) {
    const int fd = open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
              VerifyFileSignature(fd, std::string(signature.utf8_str()), UpdatePublicKey());
    if (ok) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

} // namespace

int NUpdate::DownloadAndLaunch() {
    NCurlProgressGraph progress(wxGetTranslation("Update"),
                                wxGetTranslation("Downloading installation program..."));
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
        verified = result == 0 && VerifyAndMarkExecutable(path, m_signature);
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
    if (!LaunchInstaller(path)) {
        ShowError(wxGetTranslation("Unable to launch update program!\n\nYou may try later."));
        return -3;
    }
    return 1;
}
