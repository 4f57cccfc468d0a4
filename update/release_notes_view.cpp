#include "update/release_notes_view.h"

#include <wx/uri.h>
#include <wx/utils.h>

ReleaseNotesView::ReleaseNotesView(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxHtmlWindow(parent, id, pos, size, style, name) {}

// Every image, background and page the toolkit would load goes through here. Loading one
// stalled the offer on a silent server, filled the temporary folder from an endless one, and
// showed local files.
wxHtmlOpeningStatus ReleaseNotesView::OnOpeningURL(wxHtmlURLType, const wxString&,
                                                   wxString*) const {
    return wxHTML_BLOCK;
}

// The default would load the link into this view.
void ReleaseNotesView::OnLinkClicked(const wxHtmlLinkInfo& link) {
    if (IsWebLink(link.GetHref())) wxLaunchDefaultBrowser(link.GetHref(), 0);
}

bool IsWebLink(const wxString& href) {
    const wxURI uri(href);
    const wxString scheme = uri.GetScheme().Lower();
    return (scheme == "http" || scheme == "https") && uri.HasServer() && !uri.GetServer().empty();
}
