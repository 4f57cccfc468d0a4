#include "app/config_store.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace {

void CopyGroup(wxConfigBase& from, wxConfigBase& to, const wxString& path) {
    from.SetPath(path);
    wxString name;
    long cookie = 0;
    for (bool more = from.GetFirstEntry(name, cookie); more; more = from.GetNextEntry(name, cookie)) {
        wxString value;
        from.Read(name, &value);
        to.Write(path + "/" + name, value);
    }
    wxArrayString groups;
    cookie = 0;
    for (bool more = from.GetFirstGroup(name, cookie); more; more = from.GetNextGroup(name, cookie))
        groups.push_back(name);
    for (const wxString& group : groups) CopyGroup(from, to, path == "/" ? "/" + group : path + "/" + group);
    from.SetPath(path);
}

} // namespace

wxFileConfig* OpenConfigStore(const wxString& appName, const wxString& vendorName,
                              const wxString& localFile, const wxString& globalFile) {
    wxLogNull quiet;
    auto* store = new wxFileConfig(appName, vendorName, localFile, globalFile,
                                   wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE, wxConvAuto());
    store->SetExpandEnvVars(false);
    return store;
}

bool WriteConfigStore(wxConfigBase& store, const wxString& path) {
    wxMemoryInputStream nothing("", 0);
    wxFileConfig fresh(nothing, wxConvUTF8);
    fresh.SetExpandEnvVars(false);
    const wxString oldPath = store.GetPath();
    CopyGroup(store, fresh, "/");
    store.SetPath(oldPath);

    wxTempFileOutputStream out(path);
    if (!out.IsOk()) return false;
    if (!fresh.Save(out, wxConvUTF8)) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

void CloseConfigStore(wxFileConfig* store, const wxString& localFile) {
    if (!store) return;
    WriteConfigStore(*store, localFile);
    store->DisableAutoSave();
    delete store;
}
