#pragma once
// An advisory lock held for the life of the running instance. The kernel drops it when the
// process ends in any way, so a crashed instance never blocks the next start, and two starts
// at the same moment cannot both take it.

#include <wx/string.h>

class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock on the file at `path` (created with mode 0600) without waiting.
    // False when another process holds it or the file cannot be opened.
    bool TryAcquire(const wxString& path);
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
