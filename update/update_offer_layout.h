#pragma once
// Layout of the update offer: picture, heading, version line, question, release notes and the
// four buttons. Creates the controls and sizers and nothing else.

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

class UpdateOfferLayout : public wxDialog {
public:
    UpdateOfferLayout(wxWindow* parent, wxWindowID id, const wxString& title,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
    ~UpdateOfferLayout() override;

protected:
    wxStaticBitmap* m_staticBitmap;
    wxStaticText* m_textHeading;
    wxStaticText* m_textDetail;
    wxStaticText* m_textQuestion;
    wxStaticText* m_textNotes;
    wxHtmlWindow* m_htmlNotes;
    wxButton* m_buttonDontAsk;
    wxButton* m_buttonLater;
    wxButton* m_buttonWebsite;
    wxButton* m_buttonInstall;
};

// The offer's built-in 32 x 32 picture, decoded once.
const wxBitmap& GetUpdateDialogIcon();
