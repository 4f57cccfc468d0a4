#include "ui/help_controller.h"

#include <wx/frame.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/utils.h>

bool HelpLinkOpensOutside(const wxString& href) {
    return href.StartsWith("http:") || href.StartsWith("mailto:");
}

NHtmlEventHandler::NHtmlEventHandler() {
    Bind(wxEVT_HTML_LINK_CLICKED, &NHtmlEventHandler::OnLinkClicked, this, wxID_ANY, wxID_ANY);
}

NHtmlEventHandler::~NHtmlEventHandler() = default;

void NHtmlEventHandler::OnLinkClicked(wxHtmlLinkEvent& event) {
    const wxString href = event.GetLinkInfo().GetHref();
    if (HelpLinkOpensOutside(href)) {
        // Not skipped: the viewer stays on its page.
        wxLaunchDefaultBrowser(href, 0);
        return;
    }
    event.Skip();
}

NHelpController::NHelpController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE, nullptr) {}

NHelpController::~NHelpController() {
    // An open frame is closed the way the user closes it: the viewer's settings are saved, the
    // link handler comes off and the window forgets this controller. Destroyed by the base
    // class alone, the window would still point at this object when it goes away.
    if (wxHtmlHelpFrame* frame = GetFrame()) frame->Close(true);
    if (wxHtmlHelpWindow* window = GetHelpWindow();
        window && window->GetEventHandler() == &m_linkHandler)
        window->PopEventHandler(false);
}

wxWindow* NHelpController::CreateHelpWindow() {
    const bool hadWindow = GetHelpWindow() != nullptr;
    wxWindow* result = wxHtmlHelpController::CreateHelpWindow();
    if (!hadWindow && GetHelpWindow()) GetHelpWindow()->PushEventHandler(&m_linkHandler);
    return result;
}

void NHelpController::OnQuit() {
    if (wxHtmlHelpWindow* window = GetHelpWindow();
        window && window->GetEventHandler() == &m_linkHandler)
        window->PopEventHandler(false);
}
