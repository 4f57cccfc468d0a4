#pragma once
// The offer of the newer versions the check read: their release notes, and the user's choice.

#include <wx/bitmap.h>

#include "update/update_check_kind.h"
#include "update/update_document.h"
#include "update/update_result.h"

class UpdateOffer {
public:
    UpdateOffer(UpdateCheckKind kind, const wxString& appName, const wxString& runningVersion)
        : m_kind(kind), m_appName(appName), m_runningVersion(runningVersion) {}

    void SetBitmap(const wxBitmap& bitmap) { m_bitmap = bitmap; }
    // A system package's updates come through its package manager: the offer then says so in
    // place of its Install button.
    void SetUpdatesFromPackageManager(bool fromPackageManager) {
        m_fromPackageManager = fromPackageManager;
    }

    // Offers the document's versions and waits for the user: Later, Install, GoToWebsite or
    // DontAskAgain. Nothing is shown for a document with nothing newer (NothingNewer), nor at
    // start-up when the newest version is the one the installer refused (RefusedBefore).
    UpdateResult Ask(const UpdateDocument& document) const;

private:
    // Only the newest version's installer is on the site: when this machine's installer
    // refused it, offering it again at every start would loop. A newer version, or the user's
    // own check, offers it as before.
    bool RefusedAtStartup(const UpdateDocument& document) const;

    UpdateCheckKind m_kind;
    wxString m_appName;
    wxString m_runningVersion;
    wxBitmap m_bitmap;
    bool m_fromPackageManager = false;
};

// The offer's release notes page: every version of `document`, newest first, with its notes.
wxString ReleaseNotesHtml(const UpdateDocument& document);
