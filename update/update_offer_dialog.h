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
    void SetLaterLabel(const wxString& label);
    void OnButton(wxCommandEvent& event);
    // Shown at the size of its final contents, in the middle of the screen: centred when it was
    // made, at another size, a window manager may place it at a corner instead.
    int ShowModal() override;

private:
    // GTK learns the size of the window manager's frame only once the first window of a program
    // is shown, and then shrinks the window to keep its outer size: the buttons were cut off.
    // A client area smaller than the content is fitted again.
    void OnSize(wxSizeEvent& event);
};
