/*
 * Fills the about information and runs it in a modal box that lives on the stack. ShowAboutBox
 * labels the buttons first, then fixes the size, then shows the box. Following a link closes it,
 * which ends ShowModal.
 */
#include "ui/about.h"

#include <wx/aboutdlg.h>
#include <wx/hyperlink.h>
#include <wx/icon.h>

#include "base/app_names.h"
#include "ui/dialog_shape.h"
#include "ui/language.h"
#include "ui/tray_bitmap.h"

AboutBox::AboutBox(const wxAboutDialogInfo& info, wxWindow* parent)
    : wxGenericAboutDialog(info, parent) {
    Bind(wxEVT_HYPERLINK, &AboutBox::OnHyperlink, this, wxID_ANY);
}

AboutBox::~AboutBox() = default;

void AboutBox::DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) {
    // A given minimum replaces the maximum: 400 with a maximum of 300 gives 400 for both. An unset
    // minimum leaves the maximum as passed.
    if (minW != wxDefaultCoord) maxW = minW;
    if (minH != wxDefaultCoord) maxH = minH;
    wxGenericAboutDialog::DoSetSizeHints(minW, minH, maxW, maxH, incW, incH);
}

void AboutBox::OnHyperlink(wxHyperlinkEvent& event) {
    // Skipped, the link control goes on to open the address in the browser.
    event.Skip();
    Close(false);
}

wxString AboutDescription(int lang) {
    // The French literal is split before "cran" because c is a hex digit and would otherwise be
    // read into the \xA9 escape.
    if (lang == kLangFrench)
        return wxString::FromUTF8("Un att\xC3\xA9nuateur d\xE2\x80\x99\xC3\xA9" "cran pour les bureaux Linux.");
    return "A screen dimmer for Linux desktops.";
}

void ShowAboutBox(int lang) {
    wxAboutDialogInfo info;
    wxIcon icon;
    icon.CopyFromBitmap(GetTrayBitmap());

    info.SetName(kAppName);
    info.SetVersion(kAppVersion);
    info.SetDescription(AboutDescription(lang));
    info.SetCopyright(wxGetTranslation(wxString::FromUTF8(kAppCopyright)));
    info.SetWebSite(kAppWebSite, kAppWebSiteLabel);
    info.SetIcon(icon);
    // One entry of two lines: the box puts a comma between entries, before a capital here.
    info.AddDeveloper(wxGetTranslation(kAppDeveloper) + wxGetTranslation("\nBuilt with wxWidgets"));

    AboutBox box(info, nullptr);
    LabelStandardButtons(box);
    FloatAtOwnSize(box);
    box.ShowModal();
}
