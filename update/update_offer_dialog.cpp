#include "update/update_offer_dialog.h"

#include <gtk/gtk.h>
#include <wx/sizer.h>
#include <wx/translation.h>

#include "ui/button_label.h"

UpdateOfferDialog::UpdateOfferDialog(const wxString& heading, const wxString& detail,
                                     const wxString& notesHtml)
    : UpdateOfferLayout(nullptr, wxID_ANY, wxGetTranslation("Software Update"),
                        wxDefaultPosition, wxSize(654, 445), wxDEFAULT_DIALOG_STYLE) {
    // An empty text keeps the layout's own label.
    if (!heading.empty()) m_textHeading->SetLabel(heading);
    if (!detail.empty()) m_textDetail->SetLabel(detail);
    m_htmlNotes->SetPage(notesHtml);
    Fit();
    // Only these two ids need a handler: wxDialog itself ends the loop for wxID_OK and
    // wxID_CANCEL.
    Bind(wxEVT_BUTTON, &UpdateOfferDialog::OnButton, this, wxID_PREFERENCES);
    Bind(wxEVT_BUTTON, &UpdateOfferDialog::OnButton, this, wxID_OPEN);
    Bind(wxEVT_SIZE, &UpdateOfferDialog::OnSize, this);
}

UpdateOfferDialog::~UpdateOfferDialog() = default;

void UpdateOfferDialog::SetBitmap(const wxBitmap& bitmap) {
    if (m_staticBitmap) m_staticBitmap->SetBitmap(bitmap);
    Fit();
}

void UpdateOfferDialog::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize content = GetSizer()->GetMinSize();
    const wxSize client = GetClientSize();
    // Fit waits until this size event is done, since it resizes the window again. Once the content
    // fits, the test fails and the resizing stops.
    if (client.x < content.x || client.y < content.y) CallAfter([this] { Fit(); });
}

int UpdateOfferDialog::ShowModal() {
    Fit();
    CentreOnScreen();
    // The toolkit's own first showing of a window makes it at the corner of the screen and
    // maps it there, and the window manager takes that corner for the program's choice. Made
    // here first, the window is mapped where it was placed. (Wayland compositors place windows
    // themselves.)
    if (GtkWidget* widget = static_cast<GtkWidget*>(GetHandle()); widget && GTK_IS_WINDOW(widget))
        gtk_widget_realize(widget);
    return UpdateOfferLayout::ShowModal();
}

// Doesn't fit the dialog, nor does SetLaterLabel; the caller does so after its last change.
void UpdateOfferDialog::HideDontAsk() { m_buttonDontAsk->Hide(); }

void UpdateOfferDialog::LeaveInstallToPackageManager() {
    m_textQuestion->SetLabel(wxGetTranslation("This update comes through your system's software updates."));
    m_buttonInstall->Destroy();
    m_buttonInstall = nullptr;
    Fit();
}

void UpdateOfferDialog::SetLaterLabel(const wxString& label) {
    SetButtonText(m_buttonLater, label);
}

void UpdateOfferDialog::OnButton(wxCommandEvent& event) { EndModal(event.GetId()); }
