// The settings files as people's machines hold them: the per-user file (and, after the line
// "[[all-users]]" in the input, the all-users file) read into the store and the settings,
// written back as the program does at exit, and read again. What is read back must equal what
// was written: every entry of the store, and the settings made from it.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <wx/config.h>

#include "base/config_store.h"
#include "base/settings.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kAllUsersMark[] = "\n[[all-users]]\n";

// Each entry by its group's path and its name, a line apart.
using Entries = std::map<wxString, wxString>;

void Collect(wxConfigBase& config, const wxString& group, Entries& entries) {
    config.SetPath(group.empty() ? wxString("/") : group);
    wxString name;
    long cookie = 0;
    for (bool more = config.GetFirstEntry(name, cookie); more; more = config.GetNextEntry(name, cookie))
        entries[config.GetPath() + "\n" + name] = config.Read(name, wxString());
    std::vector<wxString> groups;
    for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
        groups.push_back(config.GetPath() + "/" + name);
    for (const wxString& child : groups) Collect(config, child, entries);
    config.SetPath("/");
}

Entries AllEntries(wxConfigBase& config) {
    Entries entries;
    Collect(config, wxString(), entries);
    return entries;
}

// What the writer puts in the file of the entries of a store: all but the damage it leaves out,
// the entries without a name (a line "=value") or with a "/" in it (which reads as a path).
Entries Writable(const Entries& entries) {
    Entries writable;
    for (const auto& entry : entries) {
        const wxString name = entry.first.AfterFirst('\n');
        if (!name.empty() && !name.Contains("/")) writable.insert(entry);
    }
    return writable;
}

bool Same(const Settings& a, const Settings& b) {
    const KeptEntries& x = a.kept;
    const KeptEntries& y = b.kept;
    return a.delaySeconds == b.delaySeconds && a.opacity == b.opacity && a.fadeMs == b.fadeMs &&
           a.language == b.language && a.checkUpdateAtStartup == b.checkUpdateAtStartup &&
           x.unitSystem == y.unitSystem && x.decimalSeparator == y.decimalSeparator &&
           x.dateSeparator == y.dateSeparator && x.frameX == y.frameX && x.frameY == y.frameY &&
           x.frameWidth == y.frameWidth && x.frameHeight == y.frameHeight &&
           x.frameMaximized == y.frameMaximized && x.confirmClose == y.confirmClose &&
           x.serialObjects == y.serialObjects && x.recentFiles == y.recentFiles &&
           x.customColors == y.customColors && x.appStrings == y.appStrings &&
           x.spareInts == y.spareInts;
}

// The first entry that differs, for the report.
std::string Difference(const Entries& written, const Entries& read) {
    for (const auto& [key, value] : written) {
        auto it = read.find(key);
        if (it == read.end()) return "lost " + std::string(key.utf8_str());
        if (it->second != value)
            return std::string(key.utf8_str()) + ": \"" + std::string(value.utf8_str()) +
                   "\" came back as \"" + std::string(it->second.utf8_str()) + "\"";
    }
    for (const auto& entry : read)
        if (!written.count(entry.first)) return "gained " + std::string(entry.first.utf8_str());
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    static InputFileOnDisk localFile("quietlight.ini");
    static const std::string allUsersPath = localFile.Folder() + "/all-users.ini";
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t mark = input.find(kAllUsersMark);
    localFile.Write(data, mark == std::string::npos ? size : mark);
    unlink(allUsersPath.c_str());
    if (mark != std::string::npos) {
        InputFileOnDisk::WriteAt(allUsersPath, input.substr(mark + std::strlen(kAllUsersMark)));
    }
    const wxString local = wxString::FromUTF8(localFile.Path().c_str());
    const wxString allUsers = wxString::FromUTF8(allUsersPath.c_str());

    // As at start-up and at exit: read, the settings stored back, the file written.
    ConfigStore* store = OpenConfigStore("Quietlight", "Vendor", local, allUsers);
    wxConfigBase::Set(store);
    Settings first;
    LoadSettings(first);
    StoreSettings(first);
    const bool writable = store->MayWriteLocalFile();
    const wxArrayString problems = store->Problems();
    const Entries written = Writable(AllEntries(*store));
    std::string error;
    const bool saved = CloseConfigStore(wxConfigBase::Set(nullptr), &error);
    FUZZ_ASSERT(saved, error.c_str());
    if (!writable) return 0;

    // The next start.
    store = OpenConfigStore("Quietlight", "Vendor", local, allUsers);
    wxConfigBase::Set(store);
    // The file written is read without a word; the all-users file is as it was.
    FUZZ_ASSERT(store->Problems() == problems);
    Settings second;
    LoadSettings(second);
    StoreSettings(second);
    // An entry without a name may still come from the all-users file, which is only read.
    const Entries read = Writable(AllEntries(*store));
    FUZZ_ASSERT(written == read, Difference(written, read).c_str());
    FUZZ_ASSERT(Same(first, second));
    FUZZ_ASSERT(CloseConfigStore(wxConfigBase::Set(nullptr), &error), error.c_str());
    return 0;
}
