#pragma once
// A button that shows the text it is given.

#include <wx/button.h>

// Shows `text` on `button` as it is. The toolkit turns a button with a standard id (Cancel,
// OK...) whose text is that id's usual label into GTK's stock button, and GTK then shows its
// own label in the session's language: "Cancel" under an English session although the
// program speaks French. Mnemonic markers ("&") are not interpreted.
void SetButtonText(wxButton* button, const wxString& text);
