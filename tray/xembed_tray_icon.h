#pragma once
// The icon in an X11 system tray (XEmbed): the toolkit's own tray icon, whose menu is built
// anew at every opening.

#include <wx/taskbar.h>

#include "tray/tray_backend.h"

class TrayMenu;
class wxDialog;
class wxMenu;

class XEmbedTrayIcon : public wxTaskBarIcon, public TrayBackend {
public:
    explicit XEmbedTrayIcon(TrayMenu& menu);
    ~XEmbedTrayIcon() override;

    void Show(const wxIcon& icon, const wxString& tooltip) override;
    void Hide() override;
    void MenuChanged() override {}
    bool IsHosted() const override;

    // Pops the menu up on a hidden dialog of its own rather than on the toolkit's hidden frame:
    // while a modal dialog is open (a prompt, its error box, the about box) the toolkit drops
    // the commands of every menu whose window is not a dialog, and Quit must still work then.
    bool PopupMenu(wxMenu* menu) override;

protected:
    // Built anew at every opening, so labels follow the current language and check marks the
    // current state.
    wxMenu* CreatePopupMenu() override;

private:
    void OnMenu(wxCommandEvent& event);

    TrayMenu& m_menu;
    wxDialog* m_menuOwner = nullptr;   // made at the first opening, never shown
};
