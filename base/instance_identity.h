#pragma once
// Which running instance a start or a command line is about: one per user and name the program
// was started by (a copy started under another name is another instance). Its socket and its
// lock file sit side by side in the user's private runtime folder.

#include <wx/string.h>

struct InstancePaths {
    // Where the running instance serves its channel (base/ipc_channel.h).
    wxString socket;
    // The lock it holds from its start to its end (base/instance_lock.h).
    wxString lock;

    // No private runtime folder: no instance can be found or served.
    bool empty() const { return socket.empty(); }
};

// The paths of the instance that `program` (the name started by, without its folder) is for this
// user; both empty when there is no private runtime folder.
InstancePaths InstancePathsFor(const wxString& program);
