#include "tray/my_taskbar_icon.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <wx/bmpbndl.h>

#include "tray/tray_menu.h"

MyTaskBarIcon::MyTaskBarIcon(TrayMenu& menu) : wxTaskBarIcon(), m_menu(menu) {
    Bind(wxEVT_MENU, &MyTaskBarIcon::OnMenu, this);
}

MyTaskBarIcon::~MyTaskBarIcon() = default;

void MyTaskBarIcon::Show(const wxIcon& icon, const wxString& tooltip) {
    // An XEmbed tray exists only on an X display. On a Wayland one there is nothing to embed
    // in, and the toolkit's status icon fails a GTK assertion when asked; the icon stays
    // unhosted, which is what the notice about a missing tray looks at.
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    SetIcon(wxBitmapBundle::FromBitmap(icon), tooltip);
}

void MyTaskBarIcon::Hide() {
    if (IsIconInstalled()) RemoveIcon();
}

bool MyTaskBarIcon::IsHosted() const { return IsIconInstalled() && IsAvailable(); }

wxMenu* MyTaskBarIcon::CreatePopupMenu() { return m_menu.Build(); }

void MyTaskBarIcon::OnMenu(wxCommandEvent& event) { m_menu.Dispatch(event); }
