#pragma once
// The client's side of the single-instance channel: a starting instance asking whether one
// runs, or a command line passing a command on. Every step is bounded by the timeout, so a
// stopped instance costs that at most.

#include <wx/string.h>

#include "base/ipc_request.h"

class InstanceClient {
public:
    enum class Answer {
        Taken,     // the running instance carried the request out
        Refused,   // it runs, but refused the request
        Absent,    // nothing listens at the path
        Silent,    // something listens but gave no answer within the bound
    };

    Answer Send(const wxString& path, const IpcRequest& request, int timeoutMs);
};
