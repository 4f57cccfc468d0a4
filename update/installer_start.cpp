/*
 * Maps LaunchInstaller's true or false to an UpdateResult; the error box is modal, so NotStarted
 * is returned only once the user closes it.
 */
#include "update/installer_start.h"

#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "update/installer_launcher.h"

UpdateResult StartInstaller(const wxString& path, const UpdateDocument& document) {
    if (LaunchInstaller(path, document.NewestVersion())) return UpdateResult::InstallerStarted;
    wxMessageBox(wxGetTranslation("Unable to launch update program!\n\nYou may try later."),
                 wxGetTranslation("Error"), wxOK | wxICON_ERROR, nullptr);
    return UpdateResult::NotStarted;
}
