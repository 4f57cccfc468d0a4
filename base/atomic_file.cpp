/*
 * Replaces a file by writing a temporary sibling and renaming it over the target.
 * ReplaceFileAtomically first follows links to the real file, then sets the mode, writes and
 * flushes the sibling, and renames it last. A failure at any of these steps is gathered into one
 * error code, which leads to a single clean-up.
 */
#include "base/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "/a/b.ini" gives "/a", "/b.ini" gives "/" and "b.ini" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool Fail(std::string* error, const std::string& what, const std::string& path, int code) {
    if (error) *error = what + " '" + path + "': " + std::strerror(code);
    return false;
}

// The permission bits a new file gets from open(..., 0666) in this process.
mode_t DefaultFileMode() {
    // Read from /proc because umask() can report the mask only by changing it for the whole
    // process. With mask 022 a new file gets 0644, which is also the result when /proc cannot be
    // read.
    FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string ResolveWriteTarget(const std::string& path) {
    std::string target = path;
    // A bounded walk: a loop of links ends here and the write then fails on the last name.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) break;
        link[n] = '\0';
        // A relative link counts from its own folder: "/a/x" linking to "../b/y" becomes
        // "/a/../b/y".
        target = link[0] == '/' ? std::string(link) : FolderOf(target) + "/" + link;
    }
    return target;
}

bool ReplaceFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
    const std::string target = ResolveWriteTarget(path);
    const std::string folder = FolderOf(target);

    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return Fail(error, "Cannot replace the folder", target, EISDIR);

    // In the target's own folder, since rename() cannot cross file systems.
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return Fail(error, "Cannot create a temporary file for", target, errno);

    // mkostemp creates the file as 0600, so the wanted mode has to be set explicitly.
    const mode_t mode = existed ? (old.st_mode & 07777) : DefaultFileMode();
    int code = 0;
    // Flushed before the rename; otherwise a crash could leave the new name on incomplete
    // contents.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) code = errno;
    if (code != 0) {
        ::unlink(temp.c_str());
        return Fail(error, "Cannot write", target, code);
    }

    // The rename itself reaches the disk only with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened is no failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
