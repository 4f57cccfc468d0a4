#pragma once
// The single-instance channel: the running instance serves a Unix-domain socket named after the
// service in the user's private runtime folder; a starting instance probes it.

#include <wx/event.h>
#include <wx/ipc.h>

// Posted to the top window for every accepted "open" request; nothing handles it yet.
wxDECLARE_EVENT(EVT_IPC_OPEN, wxCommandEvent);

class NIpcServerConnection : public wxConnection {
public:
    bool OnExec(const wxString& topic, const wxString& data) override;
};

class NIpcServer : public wxServer {
public:
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
};

class NIpcClient : public wxClient {
public:
    ~NIpcClient() override = default;
};

// The socket path of `service` in the private runtime folder; empty when there is no such folder.
wxString ServiceSocketPath(const wxString& service);
