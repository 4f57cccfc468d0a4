// Compares two release versions by the program's own rule and prints 1 (the first is newer),
// -1 (older) or 0 (they weigh the same). Used by the installer and the release tool, so that
// neither can disagree with what a running program takes as newer.
#include <cstdio>
#include <wx/string.h>

#include "update/version_compare.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quietlight-version-order VERSION_A VERSION_B\n", stderr);
        return 2;
    }
    std::printf("%d\n", CompareVersions(wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2])));
    return 0;
}
