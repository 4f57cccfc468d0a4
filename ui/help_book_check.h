#pragma once
// Bounds on what the help viewer reads from a book (a zip archive). The toolkit reads a book's
// contents and index whole when the book is added and unpacks each page it shows, with no
// limit: a book past these bounds is refused before it gets there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

struct HelpBookLimits {
    std::uint64_t archiveBytes;  // the book file
    std::uint64_t memberBytes;   // each file in it, unpacked
    std::uint64_t unpackedBytes; // all of them together, unpacked
    std::size_t members;         // files in it
    std::size_t entries;         // contents and index entries, all files together
};

// Far above the program's own books (about 10 KiB, a dozen pages, a few dozen entries).
constexpr HelpBookLimits kHelpBookLimits = {8u << 20, 4u << 20, 32u << 20, 2000, 5000};

// Empty when the book at `path` is a readable archive within `limits`, else why not. Reads at
// most the limits' worth, whatever the archive's headers claim.
std::string HelpBookProblem(const wxString& path, const HelpBookLimits& limits = kHelpBookLimits);
