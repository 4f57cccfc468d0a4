#include "update/update_check.h"

#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "net/file_stream.h"
#include "net/http_download.h"
#include "update/local_copies.h"
#include "update/update_document_reader.h"
#include "update/update_transfers.h"

UpdateResult UpdateCheck::Run(UpdateDocument& document) const {
    document = UpdateDocument();
    UpdateResult result = UpdateResult::Unreadable;
    const wxString path = LocalDocumentPath();
    if (!path.empty()) {
        // A session that ends meanwhile stops the transfer and waits for the clean-up below.
        const SessionEndDeferred deferred;
        result = FetchAndRead(path, document);
        // Once read, the document is of use to nobody (what it said is held in `document`),
        // and the private folder is usually in memory.
        unlink(path.fn_str());
    }
    Report(result);
    return result;
}

UpdateResult UpdateCheck::FetchAndRead(const wxString& path, UpdateDocument& document) const {
    OutputFile out;
    if (!out.OpenNew(path)) return UpdateResult::Unreadable;
    HttpDownloader downloader;
    const DownloadResult transfer =
        downloader.Download(m_site.DocumentUrl(), &out, nullptr, UpdateDocumentTransfer());
    out.Close();
    if (transfer != DownloadResult::Complete) return UpdateResult::Unreadable;
    return ReadUpdateDocument(path, m_site.LanguageCode(), m_runningVersion, document);
}

void UpdateCheck::Report(UpdateResult result) const {
    if (m_kind != UpdateCheckKind::OnRequest) return;
    // A session that ended during the transfer is not told the site was unreachable.
    if (result == UpdateResult::Unreadable && !SessionEndSignalled()) {
        wxMessageBox(wxGetTranslation("Unable to reach the Internet server.\n") + m_site.BaseUrl() +
                         wxGetTranslation("\n\nTry later."),
                     m_appName + wxGetTranslation(" - Update Error"), wxOK | wxICON_ERROR, nullptr);
    } else if (result == UpdateResult::NothingNewer) {
        wxMessageBox(wxGetTranslation("No update available."),
                     m_appName + wxGetTranslation(" - Update"), wxOK | wxICON_INFORMATION, nullptr);
    }
}
