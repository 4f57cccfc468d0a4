#pragma once
// The offer's release notes: HTML written by the update site, shown as it is and never allowed
// to fetch anything (no image, no page, remote or local). A clicked web link opens in the
// user's browser; any other link does nothing.

#include <wx/html/htmlwin.h>

class ReleaseNotesView : public wxHtmlWindow {
public:
    ReleaseNotesView(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style, const wxString& name);

    wxHtmlOpeningStatus OnOpeningURL(wxHtmlURLType type, const wxString& url,
                                     wxString* redirect) const override;
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
};

// Whether `href` is an absolute http or https address with a host: the only links that leave
// the notes, and only for the browser.
bool IsWebLink(const wxString& href);
