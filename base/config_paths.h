#pragma once
// Where the configuration files live, and the running executable's path.

#include <string>
#include <wx/string.h>

struct ConfigPaths {
    wxString executable;      // full path of the running executable (its bytes as UTF-8)
    wxString allUsersFolder;  // <system XDG config>/<vendor>/<app>
    wxString userFolder;      // <XDG config home>/<vendor>/<app>
    wxString allUsersFile;    // allUsersFolder/<app>.ini, read only
    wxString userFile;        // userFolder/<app>.ini, read and written
};

// Finds the paths for application name `appName` and vendor `vendorName`, once at start-up, and
// creates the per-user folder when missing (a failure is reported by the toolkit).
ConfigPaths InitPaths(const wxString& appName, const wxString& vendorName);

// The first absolute folder of $XDG_CONFIG_DIRS, or /etc/xdg when there is none.
wxString SystemConfigBase();

// The running executable's path exactly as the system gives it (/proc/self/exe), symbolic
// links resolved; empty when it cannot be read. An executable replaced while it runs (a package
// upgrade) gives the path it was started from, where its new version now is.
std::string ExecutablePathBytes();
