#pragma once
// The update offer: the layout filled with the texts of one check, its buttons adapted to the
// kind of check. Ends with the id of the button pressed.

#include "update/update_offer_layout.h"

class UpdateOfferDialog : public UpdateOfferLayout {
public:
    UpdateOfferDialog(const wxString& heading, const wxString& detail, const wxString& notesHtml);
    ~UpdateOfferDialog() override;

    void SetBitmap(const wxBitmap& bitmap);
    void HideDontAsk();
    // No Install button: the question says that the system's software updates bring it.
    void LeaveInstallToPackageManager();
    void SetLaterLabel(const wxString& label);
    void OnButton(wxCommandEvent& event);

private:
    // GTK learns the size of the window manager's frame only once the first window of a program
    // is shown, and then shrinks the window to keep its outer size: the buttons were cut off.
    // A client area smaller than the content is fitted again.
    void OnSize(wxSizeEvent& event);
};
