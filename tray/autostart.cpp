#include "tray/autostart.h"

#include <gio/gdesktopappinfo.h>
#include <string>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "base/atomic_file.h"
#include "base/xdg_dirs.h"
#include "tray/desktop_entry.h"

namespace {

// Whether the desktop can start `executable` from the entry at `path`: GLib's own reader, which
// autostart implementations use, loads it (it refuses an entry whose program it cannot find), and
// its command line is exactly that program. (A path with a '%' is refused by the loader, so the
// command line holds no field code to expand.)
bool DesktopCanStart(const std::string& path, const std::string& executable) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (!info) return false;
    const char* commandLine = g_app_info_get_commandline(G_APP_INFO(info));
    int argc = 0;
    gchar** argv = nullptr;
    const bool same = commandLine && g_shell_parse_argv(commandLine, &argc, &argv, nullptr) &&
                      argc == 1 && executable == argv[0];
    g_strfreev(argv);
    g_object_unref(info);
    return same;
}

} // namespace

wxString AutostartFolder() { return XdgConfigHome() + "/autostart"; }

wxString AutostartEntryPath(const wxString& name) {
    return AutostartFolder() + "/" + name + ".desktop";
}

wxString AutostartProgram(const wxString& executable) {
    const wxString versions = "/lib/quietlight/versions/";
    const int at = executable.rfind(versions);
    if (at == wxNOT_FOUND) return executable;
    const wxString prefix = executable.substr(0, at);
    const wxString inside = executable.substr(at + versions.length()); // <version>/bin/<name>
    const wxString folder = inside.BeforeFirst('/');
    if (folder.empty() || inside.substr(folder.length()).Find('/', true) != 4 ||
        !inside.substr(folder.length()).StartsWith("/bin/"))
        return executable;
    const wxString stable = prefix + "/bin/quietlight";
    return wxFileName::FileExists(stable) ? stable : executable;
}

bool IsAutoStartEnabled(const wxString& name) {
    return wxFileName::FileExists(AutostartEntryPath(name));
}

bool SetAutoStart(const wxString& name, const wxString& executable, bool enable) {
    const wxString folder = AutostartFolder();
    const wxString path = AutostartEntryPath(name);
    if (!enable) {
        // The toolkit reports a failed removal itself.
        if (wxFileName::FileExists(path)) wxRemoveFile(path);
        return true;
    }
    // Private to the user, as the base directory rules ask of the folders they create; the
    // toolkit reports a failure.
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL))
        return false;

    const std::string target(path.fn_str());
    std::string error;
    if (!ReplaceFileAtomically(target, AutostartEntryText(name, executable).utf8_string(), &error)) {
        wxLogError(wxGetTranslation("Could not write the autostart entry: %s"),
                   wxString::FromUTF8(error.c_str()));
        return false;
    }
    // An entry the desktop would refuse or could not run must not pass for a working one.
    if (!DesktopCanStart(target, executable.utf8_string())) {
        wxRemoveFile(path);
        wxLogError(wxGetTranslation("%s cannot be started automatically from \"%s\": the desktop "
                                    "cannot run a program at that path. Move it to a folder "
                                    "whose name has no %% sign and uses UTF-8 characters only."),
                   name, executable);
        return false;
    }
    return true;
}
