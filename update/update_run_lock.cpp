/*
 * Holds an flock on a file while the object lives: Take keeps the descriptor only once it is
 * locked, and the file stays behind, so its existence alone does not mean a run.
 */
#include "update/update_run_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "base/xdg_dirs.h"

UpdateRunLock::~UpdateRunLock() {
    if (m_fd >= 0) ::close(m_fd);  // releases the lock
}

RunLockResult UpdateRunLock::Take(const std::string& path, std::string* error) {
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        wxLogNull quiet;  // a folder that cannot be made shows as the open's failure below
        wxFileName::Mkdir(wxString(path.substr(0, slash).c_str(), *wxConvFileName), 0700,
                          wxPATH_MKDIR_FULL);
    }
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and with it the
    // lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return RunLockResult::Unavailable;
    }
    // flock ties the lock to this open, so a second Take on the same object and path returns
    // HeldByAnother.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // close may overwrite errno.
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return RunLockResult::HeldByAnother;
        if (error) *error = path + ": " + std::strerror(why);
        return RunLockResult::Unavailable;
    }
    m_fd = fd;
    return RunLockResult::Taken;
}

std::string UpdateRunLockPath() {
    return std::string((XdgStateHome() + "/quietlight/update.lock").fn_str());
}
