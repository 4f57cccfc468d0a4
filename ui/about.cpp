#include "ui/about.h"

#include <wx/aboutdlg.h>

#include "app/app_names.h"

void ShowAboutBox(wxWindow* parent) {
    wxAboutDialogInfo info;
    info.SetName(kAppName);
    info.SetVersion(kAppVersion);
    wxAboutBox(info, parent);
}
