#pragma once
// One update check: fetch the update document, keep the versions newer than the running one
// with their release notes, offer them, and open the web page or fetch, verify and start the
// installer on request.

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/string.h>

class NUpdate {
public:
    // `interactive` is 1 when the user asked for the check (every outcome is reported), 0 for
    // the quiet check at start-up.
    NUpdate(const wxString& baseUrl, const wxString& downloadPath, const wxString& appName,
            const wxString& appVersion, int interactive);
    virtual ~NUpdate() = default;

    void SetBitmap(const wxBitmap& bitmap);
    // The display language (79 French, else English) of the web page and the release notes;
    // English until set.
    void SetLanguage(int language);

    // -1 (document not fetched or not readable), 0 (nothing newer), or what AskUser returned.
    int Check();
    // -1 (document not fetched or not readable), 0 (nothing newer), 1 (newer versions read).
    int ReadUpdateInfo();
    // 0 later, 1 install, 2 web site, 3 don't ask again, -1 nothing newer was read.
    int AskUser();
    bool OpenWebPage();
    // 1 installer started, 0 cancelled, -1 nothing newer was read, -2 not downloaded,
    // -3 not verified or did not start.
    int DownloadAndLaunch();

    // What a check read, newest first (for the offer and for tests).
    const wxArrayString& Versions() const { return m_versions; }
    const wxArrayString& Notes() const { return m_notes; }
    // The offer's release notes page.
    wxString NotesHtml() const;
    wxString WebPageUrl() const;
    wxString InstallerPath() const { return m_tempDir + m_setupFileName; }

protected:
    int m_updateFound = 0;
    int m_interactive;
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
    int FetchAndRead(const wxString& path);
};
