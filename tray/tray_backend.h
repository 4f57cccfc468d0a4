#pragma once
// One way of putting the icon and its menu into the desktop's notification area. The menu and
// its commands are the TrayMenu's; a backend only shows them.

#include <wx/icon.h>
#include <wx/string.h>

class TrayBackend {
public:
    virtual ~TrayBackend() = default;

    // Puts the icon in the tray, or updates it there.
    virtual void Show(const wxIcon& icon, const wxString& tooltip) = 0;
    // Takes the icon out of the tray.
    virtual void Hide() = 0;
    // Something the menu shows may have changed (a check mark, the language).
    virtual void MenuChanged() = 0;
    // Whether a tray host shows the icon now.
    virtual bool IsHosted() const = 0;
};
