/*
 * Turns the fetched XML into the list of releases newer than the running version. The file is
 * parsed into a tree, then one walk over the update entries copies out version, notes and
 * signature, until an entry is not newer or has no version. The result tells a document that
 * cannot be used from one that offers nothing.
 */
#include "update/update_document_reader.h"

#include <cstdio>
#include <tinyxml2.h>

#include "net/file_stream.h"
#include "update/version_compare.h"

namespace {

// Null, which tinyxml2 gives for a missing attribute or an element without text, becomes an empty
// string.
wxString FromUtf8(const char* text) { return text ? wxString::FromUTF8Unchecked(text) : wxString(); }

} // namespace

UpdateResult ReadUpdateDocument(const wxString& path, const wxString& languageCode,
                                const wxString& runningVersion, UpdateDocument& document) {
    document = UpdateDocument();
    tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
    {
        InputFile in;
        in.Open(path);
        FILE* file = in.GetFile();
        if (!file) return UpdateResult::Unreadable;
        if (xml.LoadFile(file) != tinyxml2::XML_SUCCESS) return UpdateResult::Unreadable;
    }

    const tinyxml2::XMLElement* root = xml.FirstChildElement("root");
    if (!root) return UpdateResult::Unreadable;
    const tinyxml2::XMLElement* entry = root->FirstChildElement("update");
    if (!entry) return UpdateResult::Unreadable;

    const wxCharBuffer lang = languageCode.utf8_str();
    for (; entry; entry = entry->NextSiblingElement("update")) {
        const char* version = entry->Attribute("version");
        if (!version) break;
        Release release;
        release.version = FromUtf8(version);
        // Stopping instead of skipping relies on the newest-first order: with 2.3, 2.2 and 2.1
        // listed and 2.2 running, 2.3 is kept and the walk ends at 2.2.
        if (CompareVersions(release.version, runningVersion) <= 0) break;
        const tinyxml2::XMLElement* notes = entry->FirstChildElement(lang.data());
        if (notes) release.notes = FromUtf8(notes->GetText());
        // Only the first (newest) entry's installer is on the site; its signature is the one
        // that counts.
        if (!document.NewerFound()) document.signature = FromUtf8(entry->Attribute("signature"));
        document.releases.push_back(release);
    }
    return document.NewerFound() ? UpdateResult::NewerVersions : UpdateResult::NothingNewer;
}
