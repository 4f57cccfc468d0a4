#pragma once
// The order of the help index as a reader of the book's language expects it: letters with and
// without accents side by side ("À propos" among the A's, "Délai" before "Démarrer"), case
// aside, rather than by character codes, where every accented capital comes after "Z".

#include <wx/string.h>

class wxHtmlHelpData;

// Negative, zero or positive as `a` comes before, with or after `b` in the index: first by the
// letters alone (accents and case set aside), then by the accents, then by the case (lower case first).
int CompareIndexNames(const wxString& a, const wxString& b);

// Sorts the index the toolkit read from the books of `data` by CompareIndexNames, each entry
// still under its parent. The toolkit sorts it by character codes as it reads it; the window
// then lists it in this order.
void SortHelpIndex(wxHtmlHelpData& data);
