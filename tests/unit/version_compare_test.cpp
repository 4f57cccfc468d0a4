// Ordering of release versions.
#include <gtest/gtest.h>

#include "update/version_compare.h"

namespace {

struct Case {
    const char* a;
    const char* b;
    int expected;
};

const Case kCases[] = {
    {"1.0.1", "1.0.0 Beta", 1},          // a final release weighs more than Beta
    {"1.0.0", "1.0.0 Beta", 1},
    {"1.0.0 Beta", "1.0.0 Beta", 0},
    {"0.9.0", "1.0.0 Beta", -1},
    {"2.0.0", "1.0.0 Beta", 1},
    {"1.0.0 RC1", "1.0.0 Beta", 1},
    {"1.0.0 RC2", "1.0.0 RC1", 1},
    {"1.0.0 RC3", "1.0.0 RC2", 1},
    {"1.0.0", "1.0.0 RC3", 1},
    {"1.10.0", "1.9.0", 1},              // numbers, not text
    {"1.0", "1.0.0", 0},                 // a missing component counts as 0
    {"1.0.0 beta", "1.0.0 Beta", 1},     // lower case is no label: a final release
    {"1.0.0 Beta2", "1.0.0 Beta", 0},
    {"1.0.0 xBeta", "1.0.0 Beta", 0},
    {"1.0.0 RC10", "1.0.0 RC1", 0},
    {"1.0.0 RC", "1.0.0", 0},
    {"V2.0.0", "0.0.0", 0},              // not a number: 0
    {"V2.0.0", "1.0.0 Beta", -1},
    {"1a.0.0", "0.0.0", 0},
    {"", "0.0.0", 0},                    // empty weighs as 0.0.0 final
    {"  1.2.3   RC2 extra", "1.2.3 RC2", 0},  // runs of blanks, later words ignored
    {"1..2", "1.0.2", 0},                // an empty component between dots
    {"1.2.3.4", "1.2.3", 0},             // components after the third are ignored
    {"1.0.99999999999", "1.0.0", 0},     // out of the 32-bit range: 0
    {"1.0.-1", "1.0.0", -1},
};

} // namespace

TEST(CompareVersions, Table) {
    for (const Case& c : kCases)
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
}

TEST(CompareVersions, AntisymmetricOverEveryPair) {
    std::vector<wxString> versions;
    for (const Case& c : kCases) {
        versions.push_back(c.a);
        versions.push_back(c.b);
    }
    for (const wxString& a : versions)
        for (const wxString& b : versions)
            EXPECT_EQ(CompareVersions(a, b), -CompareVersions(b, a)) << a << " / " << b;
}
