#include "update/nupdate.h"

#include <cstdio>
#include <tinyxml2.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "base/runtime_dir.h"
#include "net/ncurl.h"
#include "net/nstream.h"
#include "ui/language.h"
#include "update/refused_version.h"
#include "update/update_transfers.h"
#include "update/version_compare.h"

namespace {

wxString FromUtf8(const char* text) { return text ? wxString::FromUTF8Unchecked(text) : wxString(); }

} // namespace

NUpdate::NUpdate(const wxString& baseUrl, const wxString& downloadPath, const wxString& appName,
                 const wxString& appVersion, int interactive)
    : m_interactive(interactive),
      m_baseUrl(baseUrl),
      m_downloadPath(downloadPath),
      m_appName(appName),
      m_appVersion(appVersion),
      m_xmlFileName(appName + "Update.xml"),
      // A self-contained Linux installer; the name carries no version, so it is always the
      // newest one.
      m_setupFileName(appName + "Setup.run") {
    SetLanguage(kLangEnglish);
    // Downloads go to the user's private folder, never to a shared temporary folder where
    // another user could plant a link or swap the file.
    const wxString dir = PrivateRuntimeDir();
    if (!dir.empty()) m_tempDir = dir + "/";
}

void NUpdate::SetBitmap(const wxBitmap& bitmap) { m_bitmap = bitmap; }

void NUpdate::SetLanguage(int language) {
    if (language == kLangFrench) {
        m_langCode = "fr";
        m_softwarePath = "logiciels/";
    } else {
        m_softwarePath = "software/";
        m_langCode = "en";
    }
}

int NUpdate::Check() {
    const int read = ReadUpdateInfo();
    if (read == -1) {
        // A session that ended during the transfer is not told the site was unreachable.
        if (m_interactive == 1 && !SessionEndSignalled()) {
            wxMessageBox(wxGetTranslation("Unable to reach the Internet server.\n") + m_baseUrl +
                             wxGetTranslation("\n\nTry later."),
                         m_appName + wxGetTranslation(" - Update Error"), wxOK | wxICON_ERROR,
                         nullptr);
        }
        return -1;
    }
    if (read == 0) {
        if (m_interactive == 1) {
            wxMessageBox(wxGetTranslation("No update available."),
                         m_appName + wxGetTranslation(" - Update"), wxOK | wxICON_INFORMATION,
                         nullptr);
        }
        return 0;
    }
    // Only the newest version's installer is on the site: when this machine's installer refused
    // it, offering it again at every start would loop. A newer version, or the user's own
    // check, offers it as before.
    if (m_interactive == 0 && m_versions[0] == ReadRefusedVersion(RefusedVersionPath())) {
        std::fprintf(stderr, "quietlight: %s is not offered at start-up: the installer refused it\n",
                     static_cast<const char*>(m_versions[0].utf8_str()));
        return 0;
    }
    return AskUser();
}

int NUpdate::ReadUpdateInfo() {
    if (m_tempDir.empty()) return -1;
    const wxString path = m_tempDir + m_xmlFileName;
    // A session that ends meanwhile stops the transfer and waits for the clean-up below.
    const SessionEndDeferred deferred;
    const int read = FetchAndRead(path);
    // What could not be read (cut short, too large, not a document) is of use to nobody, and
    // the private folder is usually in memory.
    if (read == -1) unlink(path.fn_str());
    return read;
}

int NUpdate::FetchAndRead(const wxString& path) {
    const wxString url = m_baseUrl + m_downloadPath + m_xmlFileName;
    NStreamOut out;
    if (!out.OpenNew(path)) return -1;
    NCurl curl;
    const int result = curl.Download(url, &out, nullptr, UpdateDocumentTransfer());
    out.Close();
    if (result != 0) return -1;

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    {
        NStreamIn in;
        in.Open(path);
        FILE* file = in.GetFile();
        if (!file) return -1;
        if (document.LoadFile(file) != tinyxml2::XML_SUCCESS) return -1;
    }

    const tinyxml2::XMLElement* root = document.FirstChildElement("root");
    if (!root) return -1;
    const tinyxml2::XMLElement* entry = root->FirstChildElement("update");
    if (!entry) return -1;

    const wxCharBuffer lang = m_langCode.utf8_str();
    for (; entry; entry = entry->NextSiblingElement("update")) {
        const char* version = entry->Attribute("version");
        const tinyxml2::XMLElement* notes = entry->FirstChildElement(lang.data());
        const wxString notesText = notes ? FromUtf8(notes->GetText()) : wxString();
        if (!version) break;
        const wxString v = FromUtf8(version);
        if (CompareVersions(v, m_appVersion) <= 0) break;
        // Only the first (newest) entry's installer is on the site; its signature is the one
        // that counts.
        if (m_versions.empty()) m_signature = FromUtf8(entry->Attribute("signature"));
        m_versions.Add(v);
        m_notes.Add(notesText);
    }
    if (m_versions.empty()) return 0;
    m_updateFound = 1;
    return 1;
}
