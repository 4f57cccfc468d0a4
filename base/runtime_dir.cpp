#include "base/runtime_dir.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "base/xdg_dirs.h"

bool IsPrivateFolder(const wxString& path, unsigned uid) {
    struct stat st;
    if (lstat(path.fn_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

wxString PrivateRuntimeDir() {
    const unsigned uid = getuid();
    wxString xdg;
    if (wxGetEnv("XDG_RUNTIME_DIR", &xdg) && xdg.StartsWith("/") && IsPrivateFolder(xdg, uid))
        return xdg;

    // Inside the user's own home, where no other user can plant a folder or a link in advance
    // (a shared temporary folder would let anyone switch the single-instance guard off).
    const wxString cache = XdgCacheHome();
    if (!wxFileName::DirExists(cache)) {
        wxLogNull quiet;  // the failure shows as no folder below
        wxFileName::Mkdir(cache, 0700, wxPATH_MKDIR_FULL);
    }
    const wxString fallback = cache + wxString::Format("/quietlight-%u", uid);
    if (mkdir(fallback.fn_str(), 0700) != 0 && errno != EEXIST) return wxString();
    return IsPrivateFolder(fallback, uid) ? fallback : wxString();
}
