#pragma once
// An advisory lock held for the life of the running instance. The kernel drops it when the
// process ends in any way, so a crashed instance never blocks the next start, and two starts
// at the same moment cannot both take it. The lock file goes with the instance that made it.

#include <string>
#include <wx/string.h>

class InstanceLock {
public:
    enum class Result {
        Acquired,       // this process holds it now (or already did)
        HeldElsewhere,  // another process holds it: an instance runs or is starting
        Unavailable,    // the lock file cannot be opened (a link in its place, no space, ...)
    };

    InstanceLock() = default;
    // Releases it (see Release).
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on the file at `path` (created with mode 0600) without waiting.
    Result TryAcquire(const wxString& path);
    // Removes the lock file, while still holding the lock, and then lets go of it: a start
    // that opened the file just before holds a file nobody else will find, and tries again.
    // Nothing happens when it is not held.
    void Release();

    // Whether some process holds the lock at `path` now. It only asks: the lock is never
    // taken, so a start at the same moment is not disturbed.
    static bool IsHeldAt(const wxString& path);

    // One attempt of TryAcquire on the file it opened as `fd` from `path` (public for tests).
    enum class Attempt {
        Locked,   // the lock is taken, on the file the path names
        Busy,     // another holds it
        Failed,   // the lock cannot be taken at all
        Stale,    // taken, but on a file removed from the path meanwhile: try again
    };
    static Attempt LockOpened(int fd, const std::string& path);

private:
    int m_fd = -1;
    std::string m_path;
};
