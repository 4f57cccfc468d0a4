#include "base/config_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/mstream.h>

#include "base/atomic_file.h"
#include "base/config_text.h"

// What a look at a settings file found before the store reads it.
struct ConfigStore::FileCheck {
    bool exists = false;
    bool readable = false;
    wxString problem;   // why an existing file is left unread
    std::vector<char> bytes;  // what a readable file holds
};

namespace {

// How much more a file that grew since it was looked at is read at a time, at least.
constexpr size_t kGrowthBytes = 4096;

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
        // One byte more than the limit tells a file that grew meanwhile. The buffer starts at
        // the size the file has and grows only with what it turns out to hold: a buffer of the
        // limit, zeroed, would touch a megabyte at every start for a file of a few hundred
        // bytes (and leave the allocator holding memory it does not give back).
        const size_t limit = kMaxConfigFileBytes + 1;
        bytes.resize(std::min(limit, static_cast<size_t>(info.st_size) + 1));
        size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (done == limit) break;
                bytes.resize(std::min(limit, 2 * done + kGrowthBytes));
            }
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
    if (check.readable) check.bytes = std::move(bytes);
    return check;
}

namespace {

// Copies every entry under `path` of `from` into `to`, except those that `allUsers` holds with
// the same value and those under the group `skipped` (a full path; none when empty).
void CopyGroup(wxConfigBase& from, wxConfigBase& to, const wxConfigBase& allUsers,
               const wxString& path, const wxString& skipped = wxString()) {
    if (!skipped.empty() && path == skipped) return;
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
    for (const wxString& group : groups) CopyGroup(from, to, allUsers, prefix + group, skipped);
    from.SetPath(path);
}

// An exclusive lock on a folder, between the programs that write a file in it, for as long as
// it lives. The file itself cannot carry the lock: it is replaced by a new one at each write.
class FolderLock {
public:
    explicit FolderLock(const wxString& folder)
        : m_fd(::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);  // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits at most `waitMs` for the lock; false, with the reason in `error`, when it is not had.
    bool Take(int waitMs, std::string* error) {
        if (m_fd < 0) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                if (error) *error = std::strerror(errno);
                return false;
            }
            if (std::chrono::steady_clock::now() >= until) {
                if (error) *error = "another program keeps it locked";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    int m_fd;
};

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

    const std::string fileName(m_localFile.fn_str());
    // The lock is held from the reading of the file to its replacement, by every writer: one
    // that did not wait would be undone by the merge of one that read the file before it.
    FolderLock lock(wxFileName(wxString(ResolveWriteTarget(fileName).c_str(), *wxConvFileName)).GetPath());
    std::string why;
    if (!lock.Take(kConfigLockWaitMs, &why)) {
        if (error) *error = "cannot write '" + fileName + "': its folder cannot be locked: " + why;
        return false;
    }
    // A store over no file at all.
    wxFileConfig fresh(wxString(), wxString(), wxString(), wxString(), 0, wxConvUTF8);
    fresh.SetExpandEnvVars(false);
    const wxString oldPath = GetPath();
    if (m_written == WrittenEntries::All) {
        CopyGroup(*this, fresh, m_allUsers, "/");
        SetPath(oldPath);
        return WriteFresh(fresh, error);
    }

    const FileCheck now = CheckFile(m_localFile);
    if (now.exists && !now.readable) {
        if (error) *error = "the settings file '" + fileName + "' " +
                            std::string(now.problem.utf8_str()) + " now: it is left as it is";
        return false;
    }
    wxMemoryInputStream nowText(now.bytes.data(), now.bytes.size());
    wxLogNull quiet;  // damaged lines are skipped, as when the file was first read
    wxFileConfig onDisk(nowText, ConfigTextConv());
    onDisk.SetExpandEnvVars(false);
    if (m_written == WrittenEntries::EntryOnly) {
        CopyGroup(onDisk, fresh, m_allUsers, "/");
        SetPath(oldPath);
        wxString value, common;
        // Equal to the all-users value, it stays out of the file, as every other entry does.
        if (Read(m_sharedGroup, &value) &&
            !(m_allUsers.Read(m_sharedGroup, &common) && common == value))
            fresh.Write(m_sharedGroup, value);
        else
            fresh.DeleteEntry(m_sharedGroup, false);
        return WriteFresh(fresh, error);
    }
    wxConfigBase& rest = m_written == WrittenEntries::AllButGroup ? static_cast<wxConfigBase&>(*this) : onDisk;
    wxConfigBase& group = m_written == WrittenEntries::AllButGroup ? static_cast<wxConfigBase&>(onDisk) : *this;
    CopyGroup(rest, fresh, m_allUsers, "/", m_sharedGroup);
    if (group.HasGroup(m_sharedGroup)) CopyGroup(group, fresh, m_allUsers, m_sharedGroup);
    SetPath(oldPath);
    return WriteFresh(fresh, error);
}

void ConfigStore::SetWrittenEntries(WrittenEntries which, const wxString& part) {
    m_written = part.empty() ? WrittenEntries::All : which;
    m_sharedGroup = part;
}

bool ConfigStore::WriteFresh(wxFileConfig& fresh, std::string* error) {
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
