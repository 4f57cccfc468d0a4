#include "ui/help_controller.h"

#include <algorithm>
#include <wx/frame.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/utils.h>

#include "ui/help_first_show.h"

namespace {

// The width the navigation pane's tab row takes with every tab shown whole, or 0 when the pane
// holds no notebook.
int TabRowWidth(wxWindow* pane) {
    wxNotebook* tabs = nullptr;
    for (wxWindow* child : pane->GetChildren())
        if ((tabs = wxDynamicCast(child, wxNotebook))) break;
    if (!tabs) return 0;
    // GTK's tab padding and border, measured with its default theme, plus a margin for others.
    const int perTab = tabs->FromDIP(30);
    int width = tabs->FromDIP(16);
    for (std::size_t i = 0; i < tabs->GetPageCount(); ++i)
        width += tabs->GetTextExtent(tabs->GetPageText(i)).x + perTab;
    return width;
}

// Gives a new help window room for its navigation tabs and its pages. The toolkit's first size
// (700x480, with a 240-pixel pane) hides the French "Rechercher" tab behind scroll arrows, and
// GTK then complains at each opening that the tabs do not fit.
void RoomForTabs(wxHtmlHelpWindow& window, wxFrame* frame) {
    wxSplitterWindow* split = window.GetSplitterWindow();
    if (!split || !split->IsSplit()) return;
    const int tabs = TabRowWidth(split->GetWindow1());
    if (tabs > split->GetSashPosition()) {
        split->SetSashPosition(tabs);
        window.GetCfgData().sashpos = tabs;
    }
    if (!frame) return;
    const wxSize least(split->GetSashPosition() + frame->FromDIP(520), frame->FromDIP(560));
    const wxSize now = frame->GetSize();
    if (now.x < least.x || now.y < least.y)
        frame->SetSize(std::max(now.x, least.x), std::max(now.y, least.y));
}

} // namespace

bool HelpLinkOpensOutside(const wxString& href) {
    return href.StartsWith("http:") || href.StartsWith("mailto:");
}

HelpLinkHandler::HelpLinkHandler() {
    Bind(wxEVT_HTML_LINK_CLICKED, &HelpLinkHandler::OnLinkClicked, this, wxID_ANY, wxID_ANY);
}

HelpLinkHandler::~HelpLinkHandler() = default;

void HelpLinkHandler::OnLinkClicked(wxHtmlLinkEvent& event) {
    const wxString href = event.GetLinkInfo().GetHref();
    if (HelpLinkOpensOutside(href)) {
        // Not skipped: the viewer stays on its page.
        wxLaunchDefaultBrowser(href, 0);
        return;
    }
    event.Skip();
}

HelpController::HelpController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE, nullptr) {
    // The window's title is the page's own: the toolkit's "Help: %s" would read "Help: Quietlight
    // Help" on the first page.
    SetTitleFormat("%s");
}

HelpController::~HelpController() {
    // An open frame is closed the way the user closes it: the viewer's settings are saved, the
    // link handler comes off and the window forgets this controller. Destroyed by the base
    // class alone, the window would still point at this object when it goes away.
    if (wxHtmlHelpFrame* frame = GetFrame()) frame->Close(true);
    if (wxHtmlHelpWindow* window = GetHelpWindow();
        window && window->GetEventHandler() == &m_linkHandler)
        window->PopEventHandler(false);
}

wxWindow* HelpController::CreateHelpWindow() {
    const bool hadWindow = GetHelpWindow() != nullptr;
    wxWindow* result = wxHtmlHelpController::CreateHelpWindow();
    if (!hadWindow && GetHelpWindow()) GetHelpWindow()->PushEventHandler(&m_linkHandler);
    return result;
}

wxHtmlHelpFrame* HelpController::CreateHelpFrame(wxHtmlHelpData* data) {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    // Before it is first shown.
    if (frame && frame->GetHelpWindow()) {
        RoomForTabs(*frame->GetHelpWindow(), frame);
        LayOutBeforeShow(*frame);
        ShowContentWhenPlaced(*frame, *frame->GetHelpWindow());
    }
    return frame;
}

void HelpController::OnQuit() {
    if (wxHtmlHelpWindow* window = GetHelpWindow();
        window && window->GetEventHandler() == &m_linkHandler)
        window->PopEventHandler(false);
}
