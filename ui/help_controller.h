#pragma once
// The toolkit's HTML help controller, adapted so that web and mail links in the help pages
// open in the user's browser or mail program instead of inside the viewer.

#include <wx/event.h>
#include <wx/html/helpctrl.h>

class wxHtmlLinkEvent;

// Whether a link of a help page leaves the book: web pages ("http:") and mail addresses
// ("mailto:"), by exact prefix. Everything else, https: included, stays in the viewer.
bool HelpLinkOpensOutside(const wxString& href);

// Sends the links that leave the book to the default browser or mail program; the others go
// on to the help window.
class HelpLinkHandler : public wxEvtHandler {
public:
    HelpLinkHandler();
    ~HelpLinkHandler() override;

private:
    void OnLinkClicked(wxHtmlLinkEvent& event);
};

class HelpController : public wxHtmlHelpController {
public:
    HelpController();
    ~HelpController() override;

    void OnQuit() override;

protected:
    wxWindow* CreateHelpWindow() override;
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;

private:
    // Pushed on the help window while it exists, so that it sees the window's link events first.
    HelpLinkHandler m_linkHandler;
};
