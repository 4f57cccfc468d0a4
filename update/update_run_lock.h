#pragma once
// One update run per user at a time, across every process of the user: two runs would offer
// the same version twice and fetch the same installer at once. The lock belongs to the run and
// is taken before it changes anything; it goes with the process, however that ends.

#include <string>

enum class RunLockResult {
    Taken,
    HeldByAnother,  // another run of this user is under way
    Unavailable,    // the lock file could not be made or locked (the reason in `error`)
};

class UpdateRunLock {
public:
    UpdateRunLock() = default;
    ~UpdateRunLock();
    UpdateRunLock(const UpdateRunLock&) = delete;
    UpdateRunLock& operator=(const UpdateRunLock&) = delete;

    // Takes the lock on `path` without waiting (the other run waits for a person), creating the
    // file and its folder when missing.
    RunLockResult Take(const std::string& path, std::string* error = nullptr);

private:
    int m_fd = -1;
};

// $XDG_STATE_HOME/quietlight/update.lock (or under ~/.local/state): kept beside the installer's
// own state, so that the runtime folder holds nothing of it between runs.
std::string UpdateRunLockPath();
