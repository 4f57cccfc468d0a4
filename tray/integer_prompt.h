#pragma once

#include <wx/string.h>

class wxWindow;

// Asks for a whole number between `minimum` and `maximum` (both included) in a modal text-entry
// dialog that accepts digits only, at most `maxLength` of them. Anything else is refused with an
// error box and the dialog comes back with the text entered. True with `value` set when a value
// was accepted; false, `value` untouched, when the user cancelled.
bool GetIntegerFromUser(wxWindow* parent, int& value, int minimum, int maximum,
                        const wxString& caption, const wxString& message, unsigned maxLength);
