#include "ui/help_index_order.h"

#include <glib.h>
#include <wx/html/helpdata.h>

namespace {

// The name in a form that compares by code points: case folded and decomposed, the accents
// (combining marks) kept or dropped.
std::string Folded(const wxString& name, bool keepAccents) {
    const wxScopedCharBuffer utf8 = name.utf8_str();
    gchar* folded = g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.length()));
    gchar* decomposed = g_utf8_normalize(folded, -1, G_NORMALIZE_NFD);
    g_free(folded);
    std::string out;
    if (!decomposed) return out;  // not valid UTF-8: wxString gives none such
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (!keepAccents && g_unichar_ismark(c)) continue;
        out.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
    g_free(decomposed);
    return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The toolkit's own rule for a tree of entries, with this order of names: entries under one
// parent by name, others by their ancestors at the same depth, a parent before its children.
int CompareEntries(const wxHtmlHelpDataItem* a, const wxHtmlHelpDataItem* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    if (a->parent == b->parent) return CompareIndexNames(a->name, b->name);
    if (a->level == b->level) return CompareEntries(a->parent, b->parent);
    const wxHtmlHelpDataItem* upA = a;
    const wxHtmlHelpDataItem* upB = b;
    while (upA && upB && upA->level > upB->level) upA = upA->parent;
    while (upA && upB && upB->level > upA->level) upB = upB->parent;
    if (const int byAncestors = CompareEntries(upA, upB)) return byAncestors;
    return a->level > b->level ? 1 : -1;
}

int CompareIndexItems(wxHtmlHelpDataItem** a, wxHtmlHelpDataItem** b) {
    return CompareEntries(*a, *b);
}

} // namespace

int CompareIndexNames(const wxString& a, const wxString& b) {
    if (const int letters = Folded(a, false).compare(Folded(b, false))) return Sign(letters);
    if (const int accents = Folded(a, true).compare(Folded(b, true))) return Sign(accents);
    // Names left differ in case alone: lower case first, as dictionaries have it (by
    // character codes, upper case comes first).
    return -Sign(a.compare(b));
}

void SortHelpIndex(wxHtmlHelpData& data) {
    // The toolkit hands the index out read-only, for its window to list; the array itself is
    // the data's own, and reordering it changes nothing else the data holds.
    auto& index = const_cast<wxHtmlHelpDataItems&>(data.GetIndexArray());
    index.Sort(&CompareIndexItems);
}
