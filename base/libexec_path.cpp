/*
 * Turns the executable's own path into that of a helper or module by testing two places relative
 * to its folder and returning the first that holds a suitable regular file.
 */
#include "base/libexec_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/config_paths.h"

namespace {

bool IsFile(const std::string& path, int access_mode) {
    struct stat info;
    // Folders often pass X_OK as well, so the file type is tested apart from the access.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), access_mode) == 0;
}

std::string FindBeside(const std::string& executable, const char* name, int access_mode) {
    const std::string::size_type slash = executable.rfind('/');
    if (slash == std::string::npos || !name || !*name) return {};
    // The slash is kept: "/opt/q/bin/app" gives "/opt/q/bin/", to which both candidates are
    // appended directly.
    const std::string folder = executable.substr(0, slash + 1);
    for (const std::string& candidate :
         {folder + "../libexec/quietlight/" + name, folder + name}) {
        if (IsFile(candidate, access_mode)) return candidate;
    }
    return {};
}

} // namespace

std::string LibexecProgramPathBeside(const std::string& executable, const char* name) {
    return FindBeside(executable, name, X_OK);
}

std::string LibexecProgramPath(const char* name) {
    return LibexecProgramPathBeside(ExecutablePathBytes(), name);
}

std::string LibexecModulePath(const char* name) {
    return FindBeside(ExecutablePathBytes(), name, F_OK);
}
