#include "tray/autostart.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "tray/desktop_entry.h"

wxString AutostartFolder() {
    wxString base;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !base.StartsWith("/"))
        base = wxGetHomeDir() + "/.config";
    return base + "/autostart";
}

wxString AutostartEntryPath(const wxString& name) {
    return AutostartFolder() + "/" + name + ".desktop";
}

bool IsAutoStartEnabled(const wxString& name) {
    return wxFileName::FileExists(AutostartEntryPath(name));
}

bool SetAutoStart(const wxString& name, const wxString& executable, bool enable) {
    const wxString folder = AutostartFolder();
    const wxString path = AutostartEntryPath(name);
    if (!enable) {
        if (wxFileName::FileExists(path) && !wxRemoveFile(path))
            wxLogError(wxGetTranslation("Could not remove the file '%s'."), path);
        return true;
    }
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return false;

    // Written beside the entry and renamed over it, so that a crash leaves the old entry or the
    // new one, never a part of it. wxTempFile reports its own failures.
    wxTempFile file;
    if (!file.Open(path)) return false;
    if (!file.Write(AutostartEntryText(name, executable), wxConvUTF8)) {
        file.Discard();
        return false;
    }
    return file.Commit();
}
