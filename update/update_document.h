#pragma once
// What the update document told this program: the versions newer than the running one, each
// with its release notes, and the signature of the one installer on the site. The check reads
// it once; the offer and the download are handed it.

#include <vector>
#include <wx/string.h>

struct Release {
    wxString version;
    wxString notes;  // HTML written by the site, in the display language; may be empty
};

struct UpdateDocument {
    // Newest first; empty when nothing is newer.
    std::vector<Release> releases;
    // The newest installer's signature (base64): only the newest version's installer is on the
    // site.
    wxString signature;

    bool NewerFound() const { return !releases.empty(); }
    // The version an installer would bring; NewerFound() must hold.
    const wxString& NewestVersion() const { return releases.front().version; }
};
