#include "update/updater.h"

#include <cstdio>
#include <tinyxml2.h>
#include <unistd.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "base/early_signals.h"
#include "base/runtime_dir.h"
#include "base/update_run_files.h"
#include "net/file_stream.h"
#include "net/http_download.h"
#include "ui/language.h"
#include "update/refused_version.h"
#include "update/update_transfers.h"
#include "update/version_compare.h"

namespace {

wxString FromUtf8(const char* text) { return text ? wxString::FromUTF8Unchecked(text) : wxString(); }

} // namespace

Updater::Updater(const wxString& baseUrl, const wxString& downloadPath, const wxString& appName,
                 const wxString& appVersion, UpdateCheckKind kind)
    : m_kind(kind),
      m_baseUrl(baseUrl),
      m_downloadPath(downloadPath),
      m_appName(appName),
      m_appVersion(appVersion),
      m_xmlFileName(QUIETLIGHT_UPDATE_DOCUMENT_NAME),
      // A self-contained Linux installer; the name carries no version, so it is always the
      // newest one.
      m_setupFileName(QUIETLIGHT_INSTALLER_NAME) {
    SetLanguage(kLangEnglish);
    // Downloads go to the user's private folder, never to a shared temporary folder where
    // another user could plant a link or swap the file.
    const wxString dir = PrivateRuntimeDir();
    if (!dir.empty()) m_tempDir = dir + "/";
}

wxString Updater::InstallerPath() const {
    return m_tempDir + UpdateRunFileName(getpid(), std::string(m_setupFileName.utf8_str()));
}

wxString Updater::DocumentPath() const {
    return m_tempDir + UpdateRunFileName(getpid(), std::string(m_xmlFileName.utf8_str()));
}

void Updater::SetBitmap(const wxBitmap& bitmap) { m_bitmap = bitmap; }

void Updater::SetLanguage(int language) {
    if (language == kLangFrench) {
        m_langCode = "fr";
        m_softwarePath = "logiciels/";
    } else {
        m_softwarePath = "software/";
        m_langCode = "en";
    }
}

OfferChoice Updater::Check() {
    const UpdateInfo read = ReadUpdateInfo();
    if (read == UpdateInfo::Unreadable) {
        // A session that ended during the transfer is not told the site was unreachable.
        if (m_kind == UpdateCheckKind::OnRequest && !SessionEndSignalled()) {
            wxMessageBox(wxGetTranslation("Unable to reach the Internet server.\n") + m_baseUrl +
                             wxGetTranslation("\n\nTry later."),
                         m_appName + wxGetTranslation(" - Update Error"), wxOK | wxICON_ERROR,
                         nullptr);
        }
        return OfferChoice::NoOffer;
    }
    if (read == UpdateInfo::NothingNewer) {
        if (m_kind == UpdateCheckKind::OnRequest) {
            wxMessageBox(wxGetTranslation("No update available."),
                         m_appName + wxGetTranslation(" - Update"), wxOK | wxICON_INFORMATION,
                         nullptr);
        }
        return OfferChoice::NoOffer;
    }
    // Only the newest version's installer is on the site: when this machine's installer refused
    // it, offering it again at every start would loop. A newer version, or the user's own
    // check, offers it as before.
    if (m_kind == UpdateCheckKind::AtStartup &&
        m_versions[0] == ReadRefusedVersion(RefusedVersionPath())) {
        std::fprintf(stderr, "quietlight: %s is not offered at start-up: the installer refused it\n",
                     static_cast<const char*>(m_versions[0].utf8_str()));
        return OfferChoice::NoOffer;
    }
    return AskUser();
}

UpdateInfo Updater::ReadUpdateInfo() {
    if (m_tempDir.empty()) return UpdateInfo::Unreadable;
    const wxString path = DocumentPath();
    // A session that ends meanwhile stops the transfer and waits for the clean-up below.
    const SessionEndDeferred deferred;
    const UpdateInfo read = FetchAndRead(path);
    // Once read, the document is of use to nobody (what it said is held here), and the private
    // folder is usually in memory.
    unlink(path.fn_str());
    return read;
}

UpdateInfo Updater::FetchAndRead(const wxString& path) {
    const wxString url = m_baseUrl + m_downloadPath + m_xmlFileName;
    OutputFile out;
    if (!out.OpenNew(path)) return UpdateInfo::Unreadable;
    HttpDownloader downloader;
    const DownloadResult result = downloader.Download(url, &out, nullptr, UpdateDocumentTransfer());
    out.Close();
    if (result != DownloadResult::Complete) return UpdateInfo::Unreadable;
    return ReadDocument(path);
}

UpdateInfo Updater::ReadDocument(const wxString& path) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    {
        InputFile in;
        in.Open(path);
        FILE* file = in.GetFile();
        if (!file) return UpdateInfo::Unreadable;
        if (document.LoadFile(file) != tinyxml2::XML_SUCCESS) return UpdateInfo::Unreadable;
    }

    const tinyxml2::XMLElement* root = document.FirstChildElement("root");
    if (!root) return UpdateInfo::Unreadable;
    const tinyxml2::XMLElement* entry = root->FirstChildElement("update");
    if (!entry) return UpdateInfo::Unreadable;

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
    return NewerFound() ? UpdateInfo::NewerVersions : UpdateInfo::NothingNewer;
}
