#include "app/config_paths.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "ui/language.h"

wxString executablePath;
wxString commonConfigDir;
wxString userConfigDir;
wxString globalConfigFile;
wxString localConfigFile;

namespace {

wxString AppendFolders(const wxString& base, const wxString& vendor, const wxString& app) {
    wxFileName dir(base, wxEmptyString);
    dir.AppendDir(vendor);
    dir.AppendDir(app);
    return dir.GetPath(wxPATH_GET_VOLUME);
}

} // namespace

wxString SystemConfigBase() {
    wxString dirs;
    if (wxGetEnv("XDG_CONFIG_DIRS", &dirs)) {
        // Only absolute entries count, as the base directory rules say.
        wxStringTokenizer tokens(dirs, ":", wxTOKEN_STRTOK);
        while (tokens.HasMoreTokens()) {
            const wxString dir = tokens.GetNextToken();
            if (dir.StartsWith("/")) return dir;
        }
    }
    return "/etc/xdg";
}

void InitPaths(const wxString& appName, const wxString& vendorName) {
    const wxString sep(wxFileName::GetPathSeparator());
    frenchCatalogs[1] = appName + "_fr";

    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    paths.UseAppInfo(wxStandardPaths::AppInfo_None);
    executablePath = paths.GetExecutablePath();

    // The all-users folder belongs to the administrator: it is read when present and never
    // created here, since an ordinary user cannot create folders under /etc.
    commonConfigDir = AppendFolders(SystemConfigBase(), vendorName, appName);

    userConfigDir = AppendFolders(paths.GetUserConfigDir(), vendorName, appName);
    if (!wxFileName::DirExists(userConfigDir))
        wxFileName::Mkdir(userConfigDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);

    localConfigFile = userConfigDir + sep + appName + ".ini";
    globalConfigFile = commonConfigDir + sep + appName + ".ini";
}
