#include "tray/my_taskbar_icon.h"

#include <wx/bmpbndl.h>

#include "tray/tray_menu.h"

MyTaskBarIcon::MyTaskBarIcon(TrayMenu& menu) : wxTaskBarIcon(), m_menu(menu) {
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnMenu, this);
}

MyTaskBarIcon::~MyTaskBarIcon() = default;

void MyTaskBarIcon::Show(const wxIcon& icon, const wxString& tooltip) {
    SetIcon(wxBitmapBundle::FromBitmap(icon), tooltip);
}

void MyTaskBarIcon::Hide() {
    if (IsIconInstalled()) RemoveIcon();
}

bool MyTaskBarIcon::IsHosted() const { return IsIconInstalled() && IsAvailable(); }

wxMenu* MyTaskBarIcon::CreatePopupMenu() { return m_menu.Build(); }

void MyTaskBarIcon::OnMenu(wxCommandEvent& event) { m_menu.Dispatch(event); }
