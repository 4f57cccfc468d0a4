#pragma once
// The check: fetches the update document from the site and reads what it says of the versions
// newer than the running one.

#include "update/update_check_kind.h"
#include "update/update_document.h"
#include "update/update_result.h"
#include "update/update_site.h"

class UpdateCheck {
public:
    UpdateCheck(UpdateCheckKind kind, const UpdateSite& site, const wxString& appName,
                const wxString& runningVersion)
        : m_kind(kind), m_site(site), m_appName(appName), m_runningVersion(runningVersion) {}

    // Fetches the document into this run's local copy, reads it into `document`
    // (ReadUpdateDocument) and removes the copy. Unreadable, NothingNewer or NewerVersions; the
    // first two are reported when the user asked.
    UpdateResult Run(UpdateDocument& document) const;

private:
    UpdateResult FetchAndRead(const wxString& path, UpdateDocument& document) const;
    void Report(UpdateResult result) const;

    UpdateCheckKind m_kind;
    UpdateSite m_site;
    wxString m_appName;
    wxString m_runningVersion;
};
