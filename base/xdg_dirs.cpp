/*
 * Each lookup takes an environment value that begins with a slash, or else a default, without
 * checking that the folder exists.
 */
#include "base/xdg_dirs.h"

#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace {

wxString HomeOr(const char* variable, const char* underHome) {
    wxString value;
    if (wxGetEnv(variable, &value) && value.StartsWith("/")) return value;
    return wxGetHomeDir() + "/" + underHome;
}

} // namespace

wxString XdgConfigHome() { return HomeOr("XDG_CONFIG_HOME", ".config"); }

wxString XdgCacheHome() { return HomeOr("XDG_CACHE_HOME", ".cache"); }

wxString XdgStateHome() { return HomeOr("XDG_STATE_HOME", ".local/state"); }

wxString XdgFirstConfigDir() {
    wxString dirs;
    if (wxGetEnv("XDG_CONFIG_DIRS", &dirs)) {
        // wxTOKEN_STRTOK skips empty items: ":rel:/opt/xdg" yields "rel", passed over as relative,
        // then "/opt/xdg", which is returned.
        wxStringTokenizer tokens(dirs, ":", wxTOKEN_STRTOK);
        while (tokens.HasMoreTokens()) {
            const wxString dir = tokens.GetNextToken();
            if (dir.StartsWith("/")) return dir;
        }
    }
    return "/etc/xdg";
}
