/*
 * Puts the icon in the tray through the toolkit and passes each choice from its popup menu to
 * TrayMenu::Dispatch.
 */
#include "tray/my_taskbar_icon.h"

#include <wx/bmpbndl.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include "tray/tray_menu.h"

MyTaskBarIcon::MyTaskBarIcon(TrayMenu& menu) : wxTaskBarIcon(), m_menu(menu) {}

MyTaskBarIcon::~MyTaskBarIcon() {
    if (m_menuOwner) m_menuOwner->Destroy();
}

void MyTaskBarIcon::Show(const wxIcon& icon, const wxString& tooltip) {
    SetIcon(wxBitmapBundle::FromBitmap(icon), tooltip);
}

void MyTaskBarIcon::Hide() {
    if (IsIconInstalled()) RemoveIcon();
}

// An installed icon counts as hosted only while a system tray is there to hold it.
bool MyTaskBarIcon::IsHosted() const { return IsIconInstalled() && IsAvailable(); }

wxMenu* MyTaskBarIcon::CreatePopupMenu() {
    wxMenu* menu = m_menu.Build();
    // The menu's own handler is asked first, so its commands need no window to pass through.
    menu->Bind(wxEVT_MENU, &MyTaskBarIcon::OnMenu, this);
    return menu;
}

bool MyTaskBarIcon::PopupMenu(wxMenu* menu) {
    // Made at the first opening and kept for later ones; it only lends PopupMenu a window.
    if (!m_menuOwner) m_menuOwner = new wxDialog(nullptr, wxID_ANY, wxString());
    return m_menuOwner->PopupMenu(menu);
}

void MyTaskBarIcon::OnMenu(wxCommandEvent& event) { m_menu.Dispatch(event); }
