/*
 * Runs ColonListContains over a table of lists, asking each for "idle".
 */
#include <gtest/gtest.h>

#include "dimmer/inhibit/display_inhibitors.h"

// A match must fill a whole segment, case included, so "sleep:idlex" fails; the empty segment in
// "sleep::idle" doesn't end the search, and a null list contains nothing.
TEST(ColonList, HoldsOnlyTheWholeWord) {
    struct Case {
        const char* list;
        bool expected;
    } cases[] = {
        {"idle", true},         {"sleep:idle", true}, {"idle:sleep", true},
        {"sleep:idle:shutdown", true}, {"sleep:idlex", false}, {"xidle", false},
        {"idl", false},         {"", false},          {nullptr, false},
        {"sleep::idle", true},  {":", false},         {"IDLE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColonListContains(c.list, "idle"), c.expected) << (c.list ? c.list : "(null)");
    }
}
