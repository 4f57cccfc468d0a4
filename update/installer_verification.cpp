#include "update/installer_verification.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/signature_verifier.h"

// The checks and the change of mode go through one open descriptor, never through the path
// again, so what was checked is what becomes executable.
bool VerifyAndMarkExecutable(const std::string& path, const std::string& signatureBase64,
                             const std::string& publicKeyBase64) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
              VerifyFileSignature(fd, signatureBase64, publicKeyBase64);
    if (ok) ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}
