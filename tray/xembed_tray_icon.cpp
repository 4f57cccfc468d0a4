#include "tray/xembed_tray_icon.h"

#include <wx/bmpbndl.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include "tray/tray_menu.h"

namespace {

// The hidden dialog the menu pops up on. The icon may outlive the dimmer by a moment at the end
// of the program: this dialog, never shown, must not keep the program from ending then.
class MenuOwner : public wxDialog {
public:
    MenuOwner() : wxDialog(nullptr, wxID_ANY, wxString()) {}
    bool ShouldPreventAppExit() const override { return false; }
};

} // namespace

XEmbedTrayIcon::XEmbedTrayIcon(TrayMenu& menu) : wxTaskBarIcon(), m_menu(menu) {}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    if (m_menuOwner) m_menuOwner->Destroy();
}

void XEmbedTrayIcon::Show(const wxIcon& icon, const wxString& tooltip) {
    SetIcon(wxBitmapBundle::FromBitmap(icon), tooltip);
}

void XEmbedTrayIcon::Hide() {
    if (IsIconInstalled()) RemoveIcon();
}

bool XEmbedTrayIcon::IsHosted() const { return IsIconInstalled() && IsAvailable(); }

wxMenu* XEmbedTrayIcon::CreatePopupMenu() {
    wxMenu* menu = m_menu.Build();
    // The menu's own handler is asked first, so its commands need no window to pass through.
    menu->Bind(wxEVT_MENU, &XEmbedTrayIcon::OnMenu, this);
    return menu;
}

bool XEmbedTrayIcon::PopupMenu(wxMenu* menu) {
    if (!m_menuOwner) m_menuOwner = new MenuOwner;
    return m_menuOwner->PopupMenu(menu);
}

void XEmbedTrayIcon::OnMenu(wxCommandEvent& event) { m_menu.Dispatch(event); }
