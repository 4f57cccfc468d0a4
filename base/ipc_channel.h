#pragma once
// The single-instance channel: the running instance serves a Unix-domain socket named after the
// service in the user's private runtime folder; a starting instance probes it.

#include <wx/event.h>
#include <wx/ipc.h>

// Posted to the top window for every accepted "open" request; nothing handles it yet.
wxDECLARE_EVENT(EVT_IPC_OPEN, wxCommandEvent);

class InstanceConnection : public wxConnection {
public:
    bool OnExec(const wxString& topic, const wxString& data) override;
};

class InstanceServer : public wxServer {
public:
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;
};

// The starting instance's side of the probe. It speaks the toolkit's socket IPC handshake itself
// because the toolkit's client waits up to ten minutes for an answer: a stopped instance would
// hold the start up that long.
class InstanceProbe {
public:
    enum class Answer {
        Connected,  // a server accepted the topic
        Absent,     // nothing listens at the path
        Silent,     // something listens but gave no acceptance within the bound
    };

    // Connects to the server at socket path `service`, asks for `topic` and disconnects again,
    // all within `timeoutMs`.
    Answer Probe(const wxString& service, const wxString& topic, int timeoutMs);
};

// The socket path of `service` in the private runtime folder; empty when there is no such folder.
wxString ServiceSocketPath(const wxString& service);
