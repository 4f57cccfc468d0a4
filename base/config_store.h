#pragma once
// The configuration store over the per-user and all-users INI files, and the writing of the
// per-user file.

#include <string>
#include <wx/arrstr.h>
#include <wx/fileconf.h>

// A settings file larger than this is far beyond any real one (which holds some 50 short
// entries): it is neither read nor ever written.
constexpr unsigned long kMaxConfigFileBytes = 1024 * 1024;

// The longest a write of a shared settings file waits for the other program's write (which takes
// a few milliseconds) before it gives up.
constexpr int kConfigLockWaitMs = 2000;

// Which entries of the per-user file a store writes from what it holds. The file is shared by
// the program, its help viewer and its update program, each writing its own part: the rest is
// written as the file holds it at that moment, so that none undoes what another wrote since it
// read the file.
enum class WrittenEntries {
    All,         // every entry, as this store holds it
    AllButGroup, // all but the group's entries, which are kept as the file holds them
    GroupOnly,   // only the group's entries; the others are kept as the file holds them
    EntryOnly,   // only the one entry; the others are kept as the file holds them
};

// The store over the two files (see OpenConfigStore). It never writes a file by itself:
// WriteLocalFile does, when asked.
class ConfigStore : public wxFileConfig {
public:
    ConfigStore(const wxString& appName, const wxString& vendorName, const wxString& localFile,
                 const wxString& globalFile);

    // One line for each file that exists but was left unread, saying why; empty when both files
    // were read or are absent.
    const wxArrayString& Problems() const { return m_problems; }

    // False when the per-user file exists but could not be read (or is too large): it is then
    // never written, so that a file this program does not understand keeps what it holds.
    bool MayWriteLocalFile() const { return m_mayWriteLocal; }

    // Writes every entry of the store to the per-user file as a fresh UTF-8 INI file, each key
    // once, leaving out the values equal to the all-users file's (so that a later change there
    // still reaches this user). The file is replaced whole and atomically; a symbolic link at
    // its name stays and its target is replaced. The toolkit's own save would keep the damage of
    // the file it read (duplicated keys, stray lines, other encodings).
    // True when written, or when the file must not be written (MayWriteLocalFile); false with a
    // one-line reason in `error` when the write failed, the old file being left intact.
    // Every write takes a lock on the file's folder, waiting at most kConfigLockWaitMs for the
    // other writers. With a shared file (see SetWrittenEntries), the write reads the file again
    // and merges under that lock; a file that has become unreadable meanwhile is not written.
    bool WriteLocalFile(std::string* error = nullptr);

    // Which entries WriteLocalFile writes from this store; `part` is the full path of a group,
    // such as "/wxWindows/wxHtmlHelpController", or of the entry for EntryOnly. All entries
    // unless told.
    void SetWrittenEntries(WrittenEntries which, const wxString& part = wxString());

private:
    struct FileCheck;
    static FileCheck CheckFile(const wxString& path);
    bool WriteFresh(wxFileConfig& fresh, std::string* error);
    ConfigStore(const wxString& appName, const wxString& vendorName, const wxString& localFile,
                 const FileCheck& local, const wxString& globalFile, const FileCheck& global);

    wxString m_localFile;
    bool m_mayWriteLocal;
    WrittenEntries m_written = WrittenEntries::All;
    wxString m_sharedGroup;
    wxArrayString m_problems;
    // The all-users values alone, to leave out of the per-user file what equals them.
    wxFileConfig m_allUsers;
};

// Opens the store over `localFile` (read and written) and `globalFile` (read only). A file over
// kMaxConfigFileBytes, or one that exists but cannot be read, is left unread (see Problems): the
// built-in values apply. A damaged file is read as far as it goes without a word: what cannot be
// read keeps its default, and the encoding is read as ConfigTextConv says. Values are taken as
// written: "$HOME" in a stored path stays "$HOME".
ConfigStore* OpenConfigStore(const wxString& appName, const wxString& vendorName,
                              const wxString& localFile, const wxString& globalFile);

// Writes the per-user file of the installed store now, as at exit: for a change the user has
// just made, so that it outlives a crash or a kill. A failure is reported through the toolkit's
// log. False when none of this program's stores is installed or the write failed.
bool WriteConfigNow();

// Writes `store`'s per-user file (when it is one of this program's stores) and deletes the store
// without letting it save again. False, with the reason in `error`, when the write failed.
// Nothing happens for a null store.
bool CloseConfigStore(wxConfigBase* store, std::string* error = nullptr);
