/*
 * Splits each version at blanks into numbers and a label, turns them into four weights and
 * compares these in order, the first difference deciding.
 */
#include "update/version_compare.h"

#include <wx/tokenzr.h>

namespace {

struct VersionWeight {
    long part[3] = {0, 0, 0};
    long label = 4;
};

// A component that is not a plain 32-bit number (empty, "1a", "V1") counts as 0.
long Component(const wxString& text) {
    long value;
    if (!text.ToLong(&value, 10) || value < INT32_MIN || value > INT32_MAX) return 0;
    return value;
}

long LabelWeight(const wxString& label) {
    if (label.Find("Beta") != wxNOT_FOUND) return 0;
    if (label.Find("RC1") != wxNOT_FOUND) return 1;
    if (label.Find("RC2") != wxNOT_FOUND) return 2;
    if (label.Find("RC3") != wxNOT_FOUND) return 3;
    // No label, or an unlisted one, weighs as final.
    return 4;
}

VersionWeight Weigh(const wxString& version) {
    wxStringTokenizer words(version, " ", wxTOKEN_DEFAULT);
    const wxString numbers = words.HasMoreTokens() ? words.GetNextToken() : wxString();
    const wxString label = words.HasMoreTokens() ? words.GetNextToken() : wxString();

    VersionWeight weight;
    // With "." the default mode keeps empty tokens, so "1..2" gives 1, 0, 2. Missing parts are 0,
    // and a fourth is ignored.
    wxStringTokenizer parts(numbers, ".", wxTOKEN_DEFAULT);
    for (long& part : weight.part) part = parts.HasMoreTokens() ? Component(parts.GetNextToken()) : 0;
    weight.label = LabelWeight(label);
    return weight;
}

} // namespace

int CompareVersions(const wxString& a, const wxString& b) {
    if (a == b) return 0;
    const VersionWeight wa = Weigh(a), wb = Weigh(b);
    const long left[4] = {wa.part[0], wa.part[1], wa.part[2], wa.label};
    const long right[4] = {wb.part[0], wb.part[1], wb.part[2], wb.label};
    // "2.0.0 RC1" against "2.0.0" ties on the numbers, then label 1 against 4 gives -1.
    for (int i = 0; i < 4; ++i) {
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
    }
    return 0;
}
