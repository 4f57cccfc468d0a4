#include "ui/integer_prompt.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/textdlg.h>
#include <wx/translation.h>
#include <wx/valtext.h>

#include "ui/dialog_shape.h"
#include "ui/open_dialogs.h"

namespace {

// Names the window on screen in `open` for as long as it exists, then the one named before.
class Showing {
public:
    Showing(OpenPrompt& open, wxTopLevelWindow& window) : m_open(open), m_before(open.shown) {
        m_open.shown = &window;
    }
    ~Showing() { m_open.shown = m_before; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    OpenPrompt& m_open;
    wxTopLevelWindow* m_before;
};

} // namespace

bool GetIntegerFromUser(wxWindow* parent, int& value, int minimum, int maximum,
                        const wxString& caption, const wxString& message, unsigned maxLength,
                        OpenPrompt& open) {
    if (open.shown) {
        open.shown->Raise();
        return false;
    }
    wxTextEntryDialog dialog(parent, message, caption, wxEmptyString,
                             wxOK | wxCANCEL | wxCENTRE, wxDefaultPosition);
    const wxString error =
        wxString::Format(wxGetTranslation("You must give an integer value between %d and %d"),
                         minimum, maximum);
    dialog.SetValue(wxString::Format("%d", value));
    dialog.SetTextValidator(wxFILTER_DIGITS);
    dialog.SetMaxLength(maxLength);
    LabelStandardButtons(dialog);
    FloatAtOwnSize(dialog);
    // The overlay may never have been shown at full size: centre on the screen, not on it.
    dialog.CentreOnScreen();

    const Showing prompt(open, dialog);
    for (;;) {
        if (dialog.ShowModal() != wxID_OK) return false;
        long entered = 0;
        if (dialog.GetValue().ToCLong(&entered, 10) && entered >= minimum && entered <= maximum) {
            value = static_cast<int>(entered);
            return true;
        }
        wxMessageDialog refusal(&dialog, error, wxGetTranslation("Error"), wxOK | wxICON_EXCLAMATION);
        refusal.SetOKLabel(wxGetTranslation("OK"));
        {
            const Showing box(open, refusal);
            refusal.ShowModal();
        }
        // Quit ended the error box; the prompt does not come back.
        if (QuitUnderway()) return false;
    }
}
