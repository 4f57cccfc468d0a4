#pragma once

#include <wx/string.h>

class wxTopLevelWindow;
class wxWindow;

// The window a prompt has on screen while it is open: the prompt itself, or its error box over
// it; null while none is. Asked for again, the prompt brings this forward rather than open a
// second copy of itself.
struct OpenPrompt {
    wxTopLevelWindow* shown = nullptr;
};

// Asks for a whole number between `minimum` and `maximum` (both included) in a modal text-entry
// dialog that accepts digits only, at most `maxLength` of them. Anything else is refused with an
// error box and the dialog comes back with the text entered. True with `value` set when a value
// was accepted; false, `value` untouched, when the user cancelled. While `open` shows a window
// the prompt is open already: that window comes forward and the call returns false at once.
bool GetIntegerFromUser(wxWindow* parent, int& value, int minimum, int maximum,
                        const wxString& caption, const wxString& message, unsigned maxLength,
                        OpenPrompt& open);
