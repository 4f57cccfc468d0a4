/*
 * Ties an exclusive flock to the open descriptor in m_fd: while that stays open the lock is held,
 * and the destructor's close gives it up.
 */
#include "base/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) close(m_fd);
}

InstanceLock::Result InstanceLock::TryAcquire(const wxString& path) {
    if (m_fd >= 0) return Result::Acquired;
    const int fd = open(path.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno.
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}
