#include "base/config_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>
#include <wx/mstream.h>

#include "base/atomic_file.h"
#include "base/config_text.h"

// What a look at a settings file found before the store reads it.
struct ConfigStore::FileCheck {
    bool exists = false;
    bool readable = false;
    wxString problem;   // why an existing file is left unread
};

namespace {

wxString FromSystem(const char* text) { return wxString(text, *wxConvFileName); }

} // namespace

// Reads the whole file the way the store will, so that a file the store could not take in is
// known before anything decides to write it. A missing file (or folder) is not a problem.
ConfigStore::FileCheck ConfigStore::CheckFile(const wxString& path) {
    ConfigStore::FileCheck check;
    if (path.empty()) return check;
    // Not blocking: a pipe planted at the name must not stop the start.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) return check;
        check.exists = true;
        check.problem = "cannot be read: " + FromSystem(std::strerror(code));
        return check;
    }
    check.exists = true;
    struct stat info;
    std::vector<char> bytes;
    int code = 0;
    if (::fstat(fd, &info) != 0) {
        code = errno;
    } else if (!S_ISREG(info.st_mode)) {
        check.problem = "is not a file";
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxConfigFileBytes) {
        check.problem = "is larger than 1 MiB";
    } else {
        // One byte more than the limit tells a file that grew meanwhile.
        bytes.resize(kMaxConfigFileBytes + 1);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) code = errno;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
        if (code == 0 && done > kMaxConfigFileBytes) check.problem = "is larger than 1 MiB";
    }
    ::close(fd);
    if (code != 0) check.problem = "cannot be read: " + FromSystem(std::strerror(code));
    if (check.problem.empty() &&
        ConfigTextConv().ToWChar(nullptr, 0, bytes.data(), bytes.size()) == wxCONV_FAILED)
        check.problem = "is not valid text in the encoding its byte-order mark names";
    check.readable = check.problem.empty();
    return check;
}

namespace {

// Copies every entry under `path` of `from` into `to`, except those that `allUsers` holds with
// the same value.
void CopyGroup(wxConfigBase& from, wxConfigBase& to, const wxConfigBase& allUsers,
               const wxString& path) {
    from.SetPath(path);
    const wxString prefix = path == "/" ? path : path + "/";
    wxString name;
    long cookie = 0;
    for (bool more = from.GetFirstEntry(name, cookie); more; more = from.GetNextEntry(name, cookie)) {
        // A line "=value" names no entry, and a name holding "/" reads as a path to another
        // entry: damage, left out like the file's stray lines (the toolkit would fail an
        // assertion at each save, or write an empty entry elsewhere).
        if (name.empty() || name.Contains("/")) continue;
        wxString value, common;
        from.Read(name, &value);
        if (allUsers.Read(prefix + name, &common) && common == value) continue;
        to.Write(prefix + name, value);
    }
    wxArrayString groups;
    cookie = 0;
    for (bool more = from.GetFirstGroup(name, cookie); more; more = from.GetNextGroup(name, cookie))
        groups.push_back(name);
    for (const wxString& group : groups) CopyGroup(from, to, allUsers, prefix + group);
    from.SetPath(path);
}

} // namespace

ConfigStore::ConfigStore(const wxString& appName, const wxString& vendorName,
                           const wxString& localFile, const wxString& globalFile)
    : ConfigStore(appName, vendorName, localFile, CheckFile(localFile), globalFile,
                   CheckFile(globalFile)) {}

ConfigStore::ConfigStore(const wxString& appName, const wxString& vendorName,
                           const wxString& localFile, const FileCheck& local,
                           const wxString& globalFile, const FileCheck& global)
    : wxFileConfig(appName, vendorName, local.readable ? localFile : wxString(),
                   global.readable ? globalFile : wxString(),
                   (local.readable ? wxCONFIG_USE_LOCAL_FILE : 0) |
                       (global.readable ? wxCONFIG_USE_GLOBAL_FILE : 0),
                   ConfigTextConv()),
      m_localFile(localFile),
      m_mayWriteLocal(!local.exists || local.readable),
      m_allUsers(appName, vendorName, wxString(), global.readable ? globalFile : wxString(),
                 global.readable ? wxCONFIG_USE_GLOBAL_FILE : 0, ConfigTextConv()) {
    DisableAutoSave();
    SetExpandEnvVars(false);
    m_allUsers.DisableAutoSave();
    m_allUsers.SetExpandEnvVars(false);
    if (!local.problem.empty())
        m_problems.push_back("the settings file '" + localFile + "' " + local.problem +
                             ": the built-in settings are used and the file is left as it is");
    if (!global.problem.empty())
        m_problems.push_back("the all-users settings file '" + globalFile + "' " + global.problem +
                             ": it is ignored");
}

bool ConfigStore::WriteLocalFile(std::string* error) {
    if (!m_mayWriteLocal) return true;

    // A store over no file at all.
    wxFileConfig fresh(wxString(), wxString(), wxString(), wxString(), 0, wxConvUTF8);
    fresh.SetExpandEnvVars(false);
    const wxString oldPath = GetPath();
    CopyGroup(*this, fresh, m_allUsers, "/");
    SetPath(oldPath);

    wxMemoryOutputStream text;
    if (!fresh.Save(text, wxConvUTF8)) {
        if (error) *error = "cannot compose the settings for '" + std::string(m_localFile.fn_str()) + "'";
        return false;
    }
    std::string bytes(text.GetSize(), '\0');
    if (!bytes.empty()) text.CopyTo(&bytes[0], bytes.size());
    return ReplaceFileAtomically(std::string(m_localFile.fn_str()), bytes, error);
}

ConfigStore* OpenConfigStore(const wxString& appName, const wxString& vendorName,
                              const wxString& localFile, const wxString& globalFile) {
    // Damaged lines are the toolkit's to skip, not the user's to read about in a message box.
    wxLogNull quiet;
    return new ConfigStore(appName, vendorName, localFile, globalFile);
}

bool WriteConfigNow() {
    auto* store = dynamic_cast<ConfigStore*>(wxConfigBase::Get(false));
    if (!store) return false;
    std::string error;
    if (store->WriteLocalFile(&error)) return true;
    wxLogError("%s", FromSystem(error.c_str()));
    return false;
}

bool CloseConfigStore(wxConfigBase* store, std::string* error) {
    bool written = true;
    if (auto* ours = dynamic_cast<ConfigStore*>(store)) written = ours->WriteLocalFile(error);
    delete store;
    return written;
}
