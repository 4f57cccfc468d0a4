#pragma once
// Ordering of release versions: "major.minor.patch", optionally followed by blanks and a
// pre-release label (Beta < RC1 < RC2 < RC3 < final).

#include <wx/string.h>

// 1 when a is newer than b, -1 when older, 0 when they weigh the same.
int CompareVersions(const wxString& a, const wxString& b);
