#pragma once
// The about box: the toolkit's generic about dialog, which also closes when its web link is
// followed.

#include <wx/generic/aboutdlgg.h>

class wxHyperlinkEvent;

class AboutBox : public wxGenericAboutDialog {
public:
    AboutBox(const wxAboutDialogInfo& info, wxWindow* parent);
    ~AboutBox() override;

protected:
    // The box keeps a fixed size (least equal to largest), so that tiling compositors float it;
    // when its contents ask for more room (the developers' pane opened), the fixed size follows.
    void DoSetSizeHints(int minW, int minH, int maxW, int maxH, int incW, int incH) override;

private:
    void OnHyperlink(wxHyperlinkEvent& event);
};

// The description in display language `lang` (79 French, else English); it is the program's
// own choice, not a catalog text.
wxString AboutDescription(int lang);

// Fills the about information afresh, the description in display language `lang`, and shows
// it in a modal AboutBox without a parent.
void ShowAboutBox(int lang);
