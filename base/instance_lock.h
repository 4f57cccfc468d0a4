#pragma once
// An advisory lock held for the life of the running instance. The kernel drops it when the
// process ends in any way, so a crashed instance never blocks the next start, and two starts
// at the same moment cannot both take it.

#include <wx/string.h>

class InstanceLock {
public:
    enum class Result {
        Acquired,       // this process holds it now (or already did)
        HeldElsewhere,  // another process holds it: an instance runs or is starting
        Unavailable,    // the lock file cannot be opened (a link in its place, no space, ...)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on the file at `path` (created with mode 0600) without waiting.
    Result TryAcquire(const wxString& path);
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
