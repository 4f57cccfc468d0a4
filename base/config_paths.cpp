#include "base/config_paths.h"

#include <climits>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "base/xdg_dirs.h"

namespace {

wxString AppendFolders(const wxString& base, const wxString& vendor, const wxString& app) {
    wxFileName dir(base, wxEmptyString);
    dir.AppendDir(vendor);
    dir.AppendDir(app);
    return dir.GetPath(wxPATH_GET_VOLUME);
}

} // namespace

wxString SystemConfigBase() { return XdgFirstConfigDir(); }

std::string ExecutablePathBytes() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    // A package upgrade replaces the file under the running program, and the kernel then adds
    // this to the link. The path still names where the program is installed, which is what it
    // is read for (its helper programs, its data, the autostart entry), now of the new version.
    static const std::string replaced = " (deleted)";
    if (path.size() > replaced.size() && path.compare(path.size() - replaced.size(), replaced.size(), replaced) == 0)
        path.erase(path.size() - replaced.size());
    return path;
}

ConfigPaths InitPaths(const wxString& appName, const wxString& vendorName) {
    const wxString sep(wxFileName::GetPathSeparator());
    ConfigPaths found;

    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    paths.UseAppInfo(wxStandardPaths::AppInfo_None);
    // The path's bytes are taken as the system gives them: through the locale's conversion a
    // non-ASCII folder name under LANG=C would be read as Latin-1 and written back wrongly.
    const std::string exe = ExecutablePathBytes();
    found.executable = wxString::FromUTF8(exe.data(), exe.size());
    if (found.executable.empty()) found.executable = paths.GetExecutablePath();

    // The all-users folder belongs to the administrator: it is read when present and never
    // created here, since an ordinary user cannot create folders under /etc.
    found.allUsersFolder = AppendFolders(SystemConfigBase(), vendorName, appName);

    found.userFolder = AppendFolders(XdgConfigHome(), vendorName, appName);
    // Private to the user, as the base directory rules ask of the folders they create.
    if (!wxFileName::DirExists(found.userFolder))
        wxFileName::Mkdir(found.userFolder, 0700, wxPATH_MKDIR_FULL);

    found.userFile = found.userFolder + sep + appName + ".ini";
    found.allUsersFile = found.allUsersFolder + sep + appName + ".ini";
    return found;
}
