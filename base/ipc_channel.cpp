#include "base/ipc_channel.h"

#include <wx/app.h>
#include <wx/window.h>

#include "base/runtime_dir.h"

wxDEFINE_EVENT(EVT_IPC_OPEN, wxCommandEvent);

bool InstanceConnection::OnExec(const wxString& topic, const wxString& data) {
    if (topic != "open") return false;
    wxCommandEvent event(EVT_IPC_OPEN, 0);
    event.SetString(data);
    event.SetId(wxID_OPEN);
    if (wxTheApp && wxTheApp->GetTopWindow()) wxPostEvent(wxTheApp->GetTopWindow(), event);
    return true;
}

wxConnectionBase* InstanceServer::OnAcceptConnection(const wxString& /*topic*/) {
    return new InstanceConnection;
}

wxString ServiceSocketPath(const wxString& service) {
    const wxString dir = PrivateRuntimeDir();
    if (dir.empty()) return wxString();
    return dir + "/" + service;
}
