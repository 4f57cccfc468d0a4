#include "update/refused_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/xdg_dirs.h"

namespace {

// Reads at most kMaxRefusedVersionBytes + 1 bytes of a regular file (one more tells a record
// that is too long). Empty `problem` on success; a missing file gives `missing`.
struct Record {
    std::string bytes;
    std::string problem;
    bool missing = false;
};

Record ReadRecord(const char* path) {
    Record record;
    // Not blocking: a pipe planted at the name must not stop the start.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) record.missing = true;
        else record.problem = std::string("cannot be read: ") + std::strerror(errno);
        return record;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        record.problem = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        record.problem = "is not a file";
    } else {
        char buffer[kMaxRefusedVersionBytes + 1];
        size_t done = 0;
        while (done < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + done, sizeof buffer - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) record.problem = std::string("cannot be read: ") + std::strerror(errno);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        record.bytes.assign(buffer, done);
    }
    ::close(fd);
    return record;
}

// Why `bytes` is not one line holding a version; empty when it is.
std::string Damage(const std::string& bytes) {
    if (bytes.size() > kMaxRefusedVersionBytes) return "is too long for a version";
    std::string line = bytes;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty()) return "is empty";
    for (const char c : line) {
        if (c == '\n') return "holds more than one line";
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds control characters";
    }
    if (wxString::FromUTF8(line.data(), line.size()).empty()) return "is not UTF-8 text";
    return std::string();
}

} // namespace

wxString RefusedVersionPath() { return XdgStateHome() + "/quietlight/" + kRefusedVersionFile; }

wxString ReadRefusedVersion(const wxString& path) {
    const wxCharBuffer name = path.fn_str();
    const Record record = ReadRecord(name.data());
    if (record.missing) return wxString();
    std::string problem = record.problem;
    if (problem.empty()) problem = Damage(record.bytes);
    if (!problem.empty()) {
        std::fprintf(stderr, "quietlight: the installer's record %s %s; ignored\n", name.data(),
                     problem.c_str());
        return wxString();
    }
    std::string line = record.bytes;
    if (line.back() == '\n') line.pop_back();
    return wxString::FromUTF8(line.data(), line.size());
}
