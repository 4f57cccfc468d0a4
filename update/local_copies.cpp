/*
 * Joins the private folder with a name built from the process id and the site's file name; without
 * a folder the path stays empty.
 */
#include "update/local_copies.h"

#include <string>
#include <unistd.h>

#include "base/runtime_dir.h"
#include "base/update_run_files.h"

namespace {

wxString LocalCopyPath(const char* siteName) {
    const wxString dir = PrivateRuntimeDir();
    if (dir.empty()) return wxString();
    return dir + "/" + UpdateRunFileName(getpid(), siteName);
}

} // namespace

wxString LocalDocumentPath() { return LocalCopyPath(QUIETLIGHT_UPDATE_DOCUMENT_NAME); }

wxString LocalInstallerPath() { return LocalCopyPath(QUIETLIGHT_INSTALLER_NAME); }
