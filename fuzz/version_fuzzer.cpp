// Release versions as the update document and the installer hand them: a few versions cut from
// the input (one a line), compared in every way. The comparison must be a strict weak order, or
// sorting versions and "is it newer" answers would contradict each other.
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

#include "fuzz/fuzz_support.h"
#include "update/version_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<wxString> versions;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && versions.size() < 6; ++i) {
        if (i < size && data[i] != '\n') continue;
        const std::string line(reinterpret_cast<const char*>(data) + start, i - start);
        versions.push_back(wxString::FromUTF8(line.data(), line.size()));
        start = i + 1;
    }
    const std::size_t n = versions.size();
    std::vector<std::vector<int>> order(n, std::vector<int>(n));
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b < n; ++b) {
            order[a][b] = CompareVersions(versions[a], versions[b]);
            FUZZ_ASSERT(order[a][b] >= -1 && order[a][b] <= 1);
        }
    auto less = [&](std::size_t a, std::size_t b) { return order[a][b] < 0; };
    auto same = [&](std::size_t a, std::size_t b) { return !less(a, b) && !less(b, a); };
    for (std::size_t a = 0; a < n; ++a) {
        FUZZ_ASSERT(!less(a, a), "irreflexive");
        for (std::size_t b = 0; b < n; ++b) {
            FUZZ_ASSERT(!(less(a, b) && less(b, a)), "asymmetric");
            FUZZ_ASSERT(order[a][b] == -order[b][a], "newer one way, older the other");
            for (std::size_t c = 0; c < n; ++c) {
                if (less(a, b) && less(b, c)) FUZZ_ASSERT(less(a, c), "transitive");
                if (same(a, b) && same(b, c)) FUZZ_ASSERT(same(a, c), "incomparability transitive");
            }
        }
    }
    return 0;
}
