#pragma once
// Fetching the installer of the newest version into this run's private folder and proving it
// comes from the maker, under a progress dialog the user may cancel.

#include <string>
#include <wx/string.h>

#include "update/update_document.h"
#include "update/update_result.h"
#include "update/update_site.h"

class DownloadProgress;

class InstallerDownload {
public:
    // `publicKey`: the maker's key (base64) that the document's signature must verify with.
    InstallerDownload(const UpdateSite& site, const std::string& publicKey)
        : m_site(site), m_publicKey(publicKey) {}

    // Fetches the installer of `document`'s newest version and verifies it against the
    // document's signature: Downloaded (the file at Path(), executable by its owner alone),
    // Cancelled (by the user or the session's end), NotDownloaded or NotVerified, the last two
    // reported to the user. Only a verified installer is left behind.
    UpdateResult Run(const UpdateDocument& document);
    const wxString& Path() const { return m_path; }

private:
    UpdateResult Fetch(const UpdateDocument& document, DownloadProgress& progress);

    UpdateSite m_site;
    std::string m_publicKey;
    wxString m_path;
};
