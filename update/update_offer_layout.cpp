/*
 * Builds the offer's controls and nests them in flex grids: the picture beside a column of three
 * texts, then the notes, then the row of buttons, stacked in one outer column. The derived dialog
 * fills in the texts, adapts the buttons and fits the size through the protected pointers. The
 * picture shown at first is the built-in one, which the dialog can replace.
 */
#include "update/update_offer_layout.h"

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include "update/release_notes_view.h"

// The size is a constant of its own because sizeof cannot be applied to an array declared without
// bounds.
extern const unsigned char updateOfferIco[];
extern const std::size_t updateOfferIco_size;

// The three statics are built in this order on the first call, each from the one before. The ICO
// image handler must be registered by then (the program does so in OnInit()), since the outcome of
// that one decoding is kept for the rest of the run.
const wxBitmap& GetUpdateDialogIcon() {
    static wxMemoryInputStream bytes(updateOfferIco, updateOfferIco_size);
    static wxImage image(bytes, wxBITMAP_TYPE_ICO, -1);
    static wxBitmap bitmap(image, wxBITMAP_SCREEN_DEPTH, 1.0);
    return bitmap;
}

namespace {

// Zero rows means as many as the items need. No row or column is marked growable, so cells take
// the size of their contents and the proportions given to Add() stretch nothing.
wxFlexGridSizer* NewGrid(int columns) {
    auto* sizer = new wxFlexGridSizer(0, columns, 0, 0);
    sizer->SetFlexibleDirection(wxBOTH);
    sizer->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    return sizer;
}

} // namespace

UpdateOfferLayout::UpdateOfferLayout(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, wxDialogNameStr) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxFlexGridSizer* outer = NewGrid(1);
    wxFlexGridSizer* topRow = NewGrid(2);
    wxFlexGridSizer* textColumn = NewGrid(1);
    // Four buttons and a spacer: a sixth item would start a second row.
    wxFlexGridSizer* buttonRow = NewGrid(5);

    m_staticBitmap = new wxStaticBitmap(this, wxID_ANY, GetUpdateDialogIcon(), wxDefaultPosition,
                                        wxDefaultSize, 0, "staticBitmap");
    topRow->Add(m_staticBitmap, 0, wxALL, 5);

    m_textHeading = new wxStaticText(this, wxID_ANY, wxGetTranslation("A new version is available."),
                                     wxDefaultPosition, wxSize(400, -1), 0, "staticText");
    m_textHeading->Wrap(400);
    m_textHeading->SetFont(wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(),
                                  wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                  false, wxEmptyString));
    m_textHeading->SetForegroundColour(wxColour(0, 0, 255));
    textColumn->Add(m_textHeading, 0, wxALL, 5);

    m_textDetail = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, 0, "staticText");
    m_textDetail->Wrap(400);
    textColumn->Add(m_textDetail, 0, wxALL, 5);

    m_textQuestion = new wxStaticText(this, wxID_ANY,
                                      wxGetTranslation("Would you like to download and install it now?"),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_textQuestion->Wrap(-1);
    textColumn->Add(m_textQuestion, 0, wxALL, 5);

    topRow->Add(textColumn, 1, wxEXPAND, 5);
    outer->Add(topRow, 1, wxEXPAND, 5);

    m_textNotes = new wxStaticText(this, wxID_ANY, wxGetTranslation("Release notes:"),
                                   wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_textNotes->Wrap(-1);
    outer->Add(m_textNotes, 0, wxALL, 5);

    m_htmlNotes = new ReleaseNotesView(this, wxID_ANY, wxDefaultPosition, wxSize(450, 200),
                                       wxHW_SCROLLBAR_AUTO | wxBORDER_SIMPLE, "htmlWindow");
    // As wide as the dialog, however wide its texts and buttons make it (French ones do).
    outer->Add(m_htmlNotes, 0, wxALL | wxEXPAND, 5);

    // The button ids are the dialog's results: UpdateOffer::Ask() switches on them, so a button
    // given another id changes what pressing it means. wxID_CANCEL on the Later button makes
    // Escape count as Later too.
    m_buttonDontAsk = new wxButton(this, wxID_PREFERENCES, wxGetTranslation("Don't ask again"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    buttonRow->Add(m_buttonDontAsk, 0, wxTOP | wxLEFT | wxRIGHT, 5);
    m_buttonLater = new wxButton(this, wxID_CANCEL, wxGetTranslation("Later"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "button");
    buttonRow->Add(m_buttonLater, 0, wxTOP | wxLEFT | wxRIGHT, 5);
    m_buttonWebsite = new wxButton(this, wxID_OPEN, wxGetTranslation("Go to website"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    buttonRow->Add(m_buttonWebsite, 0, wxALL, 5);
    buttonRow->Add(5, 0, 1, wxEXPAND, 5);
    m_buttonInstall = new wxButton(this, wxID_OK, wxGetTranslation("Install update"),
                                   wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    m_buttonInstall->SetDefault();
    buttonRow->Add(m_buttonInstall, 0, wxALL, 5);
    outer->Add(buttonRow, 1, wxALIGN_RIGHT, 5);

    // From here the dialog owns the outer sizer and, through it, the nested ones. Its size is
    // still the one passed in; the derived class fits it to the contents.
    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
}

UpdateOfferLayout::~UpdateOfferLayout() = default;
