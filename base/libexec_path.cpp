/*
 * Tries two places relative to the executable, the libexec folder first, and returns the first
 * that holds a regular file this process may execute.
 */
#include "base/libexec_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/config_paths.h"

namespace {

// The regular-file test matters because a directory can pass X_OK too, where it means search
// permission.
bool IsExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string LibexecProgramPathBeside(const std::string& executable, const char* name) {
    const std::string::size_type slash = executable.rfind('/');
    if (slash == std::string::npos || !name || !*name) return {};
    const std::string folder = executable.substr(0, slash + 1);
    for (const std::string& candidate :
         {folder + "../libexec/quietlight/" + name, folder + name}) {
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

std::string LibexecProgramPath(const char* name) {
    return LibexecProgramPathBeside(ExecutablePathBytes(), name);
}
