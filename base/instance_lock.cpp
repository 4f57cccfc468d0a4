#include "base/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Open-file-description locks: like flock, they belong to the open file and go with the last
// descriptor of it, and unlike flock they can be tested without being taken (F_OFD_GETLK).
struct flock WholeFile(short type) {
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Whether `fd` is still the file at `path`: one that was removed, or replaced by another, while
// its lock was being taken guards nothing.
bool StillNamed(int fd, const std::string& path) {
    struct stat opened{}, named{};
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// How often a start tries again when the file it locked was removed under it: each removal is
// the end of an instance, so this is only ever a race with a few of them.
constexpr int kAttempts = 8;

} // namespace

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Attempt InstanceLock::LockOpened(int fd, const std::string& path) {
    struct flock lock = WholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0)
        return errno == EAGAIN || errno == EACCES ? Attempt::Busy : Attempt::Failed;
    // The instance that held it may have removed it as it ended: then the file to lock is a
    // new one at the path.
    return StillNamed(fd, path) ? Attempt::Locked : Attempt::Stale;
}

InstanceLock::Result InstanceLock::TryAcquire(const wxString& path) {
    if (m_fd >= 0) return Result::Acquired;
    const std::string file(path.fn_str());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return Result::Unavailable;
        switch (LockOpened(fd, file)) {
        case Attempt::Locked:
            m_fd = fd;
            m_path = file;
            return Result::Acquired;
        case Attempt::Busy:
            close(fd);
            return Result::HeldElsewhere;
        case Attempt::Failed:
            close(fd);
            return Result::Unavailable;
        case Attempt::Stale:
            close(fd);
            break;
        }
    }
    return Result::Unavailable;
}

void InstanceLock::Release() {
    if (m_fd < 0) return;
    // Only the file this lock holds: one put in its place since belongs to someone else.
    if (StillNamed(m_fd, m_path)) unlink(m_path.c_str());
    close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool InstanceLock::IsHeldAt(const wxString& path) {
    const int fd = open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct flock lock = WholeFile(F_WRLCK);
    const bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    close(fd);
    return held;
}
