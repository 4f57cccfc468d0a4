/*
 * Puts the process id into a run's file names, and rebuilds those names to unlink the files
 * afterwards.
 */
#include "base/update_run_files.h"

#include <unistd.h>

std::string UpdateRunFileName(pid_t pid, const std::string& siteName) {
    // Only the last dot splits: "a.tar.gz" with pid 7 becomes "a.tar-7.gz".
    const std::string::size_type dot = siteName.rfind('.');
    const std::string stem = dot == std::string::npos ? siteName : siteName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : siteName.substr(dot);
    return stem + "-" + std::to_string(pid) + extension;
}

void RemoveUpdateRunFiles(const wxString& folder, pid_t pid) {
    // With an empty folder, the paths below would start at the filesystem root.
    if (folder.empty() || pid <= 0) return;
    const std::string base = std::string(folder.fn_str()) + "/";
    for (const char* name : {QUIETLIGHT_UPDATE_DOCUMENT_NAME, QUIETLIGHT_INSTALLER_NAME})
        unlink((base + UpdateRunFileName(pid, name)).c_str());
}
