#pragma once
// Where the configuration files live, and the running executable's path.

#include <string>
#include <wx/string.h>

extern wxString executablePath;   // full path of the running executable (its bytes as UTF-8)
extern wxString commonConfigDir;  // all-users folder: <system XDG config>/<vendor>/<app>
extern wxString userConfigDir;    // per-user folder: <XDG config home>/<vendor>/<app>
extern wxString globalConfigFile; // commonConfigDir/<app>.ini, read only
extern wxString localConfigFile;  // userConfigDir/<app>.ini, read and written

// Fills the paths above for application name `appName` and vendor `vendorName`, creates the
// per-user folder when missing (a failure is reported by the toolkit) and completes the
// application's own French catalog name.
void InitPaths(const wxString& appName, const wxString& vendorName);

// The first absolute folder of $XDG_CONFIG_DIRS, or /etc/xdg when there is none.
wxString SystemConfigBase();

// The running executable's path exactly as the system gives it (/proc/self/exe), symbolic
// links resolved; empty when it cannot be read.
std::string ExecutablePathBytes();
