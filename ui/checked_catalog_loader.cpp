#include "ui/checked_catalog_loader.h"

#include <cstdio>
#include <vector>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "ui/catalog_check.h"
#include "ui/log_to_stderr.h"

namespace {

// The folders the toolkit's loader searches for a catalog, in its order: the resources
// folder, the install prefix's locale folder, $LC_PATH and the toolkit's own prefix. The
// program adds no folders of its own.
std::vector<wxString> CatalogFolders(const wxString& lang) {
    const wxStandardPaths& paths = wxStandardPaths::Get();
    std::vector<wxString> folders;
    const auto addPrefix = [&](const wxString& prefix) {
        const wxString prefixAndLang = wxFileName(prefix, lang).GetFullPath();
        folders.push_back(prefixAndLang + "/LC_MESSAGES");
        folders.push_back(prefixAndLang);
    };
    addPrefix(paths.GetResourcesDir());
    folders.push_back(paths.GetLocalizedResourcesDir(lang, wxStandardPaths::ResourceCat_Messages));
    wxString lcPath;
    if (wxGetEnv("LC_PATH", &lcPath)) addPrefix(lcPath);
    const wxString toolkitPrefix = wxGetInstallPrefix();
    if (!toolkitPrefix.empty()) addPrefix(toolkitPrefix + "/share/locale");
    return folders;
}

// Reads at most kMaxCatalogBytes and one block more: enough to tell an oversized file, without
// a buffer of the limit's size for a catalog of a few KiB.
bool ReadBounded(const wxString& path, std::vector<unsigned char>& data) {
    wxFFile file;
    if (!file.Open(path, "rb")) return false;
    data.clear();
    unsigned char block[64 * 1024];
    while (data.size() <= kMaxCatalogBytes) {
        const size_t got = file.Read(block, sizeof block);
        if (file.Error()) return false;
        if (got == 0) break;
        data.insert(data.end(), block, block + got);
    }
    return true;
}

void ReportSkipped(const wxString& path, const std::string& why) {
    std::fprintf(stderr, "quietlight: the catalog %s is skipped: %s\n",
                 static_cast<const char*>(path.utf8_str()), why.c_str());
    std::fflush(stderr);
}

} // namespace

wxString FindCatalogFile(const wxString& domain, const wxString& lang) {
    for (const wxString& folder : CatalogFolders(lang)) {
        const wxFileName file(folder, domain, "mo");
        if (file.FileExists()) return file.GetFullPath();
    }
    return {};
}

wxMsgCatalog* CheckedCatalogLoader::LoadCatalog(const wxString& domain, const wxString& lang) {
    const wxString path = FindCatalogFile(domain, lang);
    if (path.empty()) return nullptr;
    // What the toolkit would say about the file goes to stderr, not to a message box.
    ScopedLogToStderr toStderr;
    std::vector<unsigned char> data;
    if (!ReadBounded(path, data)) {
        ReportSkipped(path, "it cannot be read");
        return nullptr;
    }
    const std::string problem = CatalogProblem(data.data(), data.size());
    if (!problem.empty()) {
        ReportSkipped(path, problem);
        return nullptr;
    }
    // The checked bytes themselves are parsed, not the file read again.
    wxMsgCatalog* catalog = wxMsgCatalog::CreateFromData(
        wxScopedCharBuffer::CreateNonOwned(reinterpret_cast<const char*>(data.data()), data.size()), domain);
    if (!catalog) ReportSkipped(path, "the toolkit cannot read it");
    return catalog;
}
