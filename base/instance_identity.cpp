#include "base/instance_identity.h"

#include <wx/utils.h>

#include "base/runtime_dir.h"

InstancePaths InstancePathsFor(const wxString& program) {
    const wxString dir = PrivateRuntimeDir();
    if (dir.empty()) return {};
    const wxString socket = dir + "/" + program + "-" + wxGetUserId();
    return {socket, socket + ".lock"};
}
