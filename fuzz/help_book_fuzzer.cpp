// A help book's bytes as installed (a zip archive): the bounds check, with the program's own
// limits and with small ones that a small input can reach. A book within the small limits is
// within the program's.
#include <cstdint>
#include <string>
#include <wx/string.h>

#include "fuzz/fuzz_support.h"
#include "ui/help_book_check.h"

namespace {

constexpr HelpBookLimits kSmall = {64u << 10, 4u << 10, 16u << 10, 8, 16};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartToolkitOnce();
    static InputFileOnDisk file("book.htb");
    const wxString path = wxString::FromUTF8(file.Write(data, size).c_str());
    const std::string small = HelpBookProblem(path, kSmall);
    const std::string full = HelpBookProblem(path);
    if (small.empty()) FUZZ_ASSERT(full.empty(), full.c_str());
    return 0;
}
