#include <gtest/gtest.h>

#include <wx/intl.h>

#include "ui/language.h"

TEST(ResolveLanguage, StoredCodesMapToEnglishOrFrench) {
    struct Case {
        int code, expected;
    } cases[] = {
        {57, 57}, {79, 79}, {80, 79}, {82, 79}, {84, 79}, {85, 57}, {3, 57}, {-5, 57},
        // This toolkit's own numbers, as a French system locale reports them.
        {wxLANGUAGE_FRENCH, 79}, {wxLANGUAGE_FRENCH_FRANCE, 79}, {wxLANGUAGE_FRENCH_CANADIAN, 79},
        {wxLANGUAGE_ENGLISH_US, 57}, {wxLANGUAGE_GERMAN, 57}, {wxLANGUAGE_UNKNOWN, 57},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveLanguage(c.code), c.expected) << c.code;
}
