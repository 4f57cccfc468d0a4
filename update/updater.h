#pragma once
// One update check: fetch the update document, keep the versions newer than the running one
// with their release notes, offer them, and open the web page or fetch, verify and start the
// installer on request.

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/string.h>

#include "update/update_check.h"

// What reading the update document found.
enum class UpdateInfo {
    Unreadable,     // not fetched, cut short, too large, or not an update document
    NothingNewer,   // no version newer than the running one
    NewerVersions,  // Versions() and Notes() hold them
};

// The user's choice in the offer of the newer versions.
enum class OfferChoice {
    NoOffer,       // nothing was offered: nothing newer was read, or it could not be read
    Later,         // the offer closed ("Later", "Cancel", the window's close box, Escape)
    Install,       // "Install update"
    GoToWebsite,   // "Go to website"
    DontAskAgain,  // "Don't ask again": no more checks at start-up
};

// How fetching and starting the installer ended; every failure was reported to the user.
enum class InstallerOutcome {
    Started,       // the installer runs; it replaces the program, which must end
    Cancelled,     // the user cancelled the download, or the session ended during it
    NothingNewer,  // nothing newer was read, so there is no installer to fetch
    NotDownloaded,
    NotVerified,   // not the maker's file: removed, never run
    NotStarted,
};

class Updater {
public:
    Updater(const wxString& baseUrl, const wxString& downloadPath, const wxString& appName,
            const wxString& appVersion, UpdateCheckKind kind);
    virtual ~Updater() = default;

    void SetBitmap(const wxBitmap& bitmap);
    // The display language (79 French, else English) of the web page and the release notes;
    // English until set.
    void SetLanguage(int language);

    // Reads the document and, when it lists newer versions, offers them. NoOffer when it could
    // not be read (reported when the user asked), nothing is newer (reported likewise), or at
    // start-up the newest version is the one the installer refused.
    OfferChoice Check();
    UpdateInfo ReadUpdateInfo();
    // Reads the update document already fetched into `path`, as ReadUpdateInfo does after the
    // transfer.
    UpdateInfo ReadDocument(const wxString& path);
    OfferChoice AskUser();
    bool OpenWebPage();
    InstallerOutcome DownloadAndLaunch();

    // What a check read, newest first (for the offer and for tests).
    const wxArrayString& Versions() const { return m_versions; }
    const wxArrayString& Notes() const { return m_notes; }
    // The offer's release notes page.
    wxString NotesHtml() const;
    wxString WebPageUrl() const;
    // Where this run keeps the installer and the document: names of its own in the private
    // folder, so that no other run shares or clobbers them.
    wxString InstallerPath() const;
    wxString DocumentPath() const;

protected:
    bool NewerFound() const { return !m_versions.empty(); }

    UpdateCheckKind m_kind;
    wxString m_baseUrl;
    wxString m_downloadPath;
    wxString m_appName;
    wxString m_appVersion;
    wxString m_xmlFileName;
    wxString m_setupFileName;
    wxString m_langCode;
    wxString m_softwarePath;
    // The user's private folder with a trailing separator; empty when there is none, and then
    // nothing is downloaded.
    wxString m_tempDir;
    wxArrayString m_versions;
    wxArrayString m_notes;
    // The newest installer's signature (base64), from the first entry of the document.
    wxString m_signature;
    wxBitmap m_bitmap;

private:
    // Fetches the document into `path` and reads it; ReadUpdateInfo's results.
    UpdateInfo FetchAndRead(const wxString& path);
};
