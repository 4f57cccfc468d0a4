#pragma once
// The icon in an X11 system tray (XEmbed): the toolkit's own tray icon, whose menu is built
// anew at every opening.

#include <wx/taskbar.h>

#include "tray/tray_backend.h"

class TrayMenu;
class wxMenu;

class MyTaskBarIcon : public wxTaskBarIcon, public TrayBackend {
public:
    explicit MyTaskBarIcon(TrayMenu& menu);
    ~MyTaskBarIcon() override;

    void Show(const wxIcon& icon, const wxString& tooltip) override;
    void Hide() override;
    void MenuChanged() override {}
    bool IsHosted() const override;

protected:
    // Built anew at every opening, so labels follow the current language and check marks the
    // current state.
    wxMenu* CreatePopupMenu() override;

private:
    void OnMenu(wxCommandEvent& event);

    TrayMenu& m_menu;
};
