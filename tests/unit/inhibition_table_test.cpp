/*
 * Checks the table that hands out cookies for inhibitions held by named callers. Add returns a
 * cookie, or 0 when a cap is reached; Remove needs both the caller and its own cookie, while
 * RemoveCaller ends all that one caller holds. Holds, Size and Empty then show what is left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "dimmer/inhibition_table.h"

TEST(InhibitionTable, EachCallerEndsOnlyItsOwnInhibitions) {
    InhibitionTable table;
    const std::uint32_t player = table.Add(":1.10");
    const std::uint32_t browser = table.Add(":1.20");
    ASSERT_NE(player, 0u);
    ASSERT_NE(browser, 0u);
    ASSERT_NE(player, browser);

    // The rows run in order on one table, and the last two depend on it: the first removal
    // succeeds and the same cookie is unknown afterwards.
    struct Case {
        const char* caller;
        std::uint32_t cookie;
        InhibitionTable::RemoveResult expected;
    } cases[] = {
        {":1.20", player, InhibitionTable::RemoveResult::Unknown},   // another caller's cookie
        {":1.30", player, InhibitionTable::RemoveResult::Unknown},
        {":1.10", player + browser + 7, InhibitionTable::RemoveResult::Unknown},  // never issued
        {":1.10", 0, InhibitionTable::RemoveResult::Unknown},
        {":1.10", player, InhibitionTable::RemoveResult::Removed},
        {":1.10", player, InhibitionTable::RemoveResult::Unknown},   // twice
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Remove(c.caller, c.cookie), c.expected) << c.caller << " " << c.cookie;
    EXPECT_FALSE(table.Holds(":1.10"));
    EXPECT_TRUE(table.Holds(":1.20"));
    EXPECT_FALSE(table.Empty());
}

TEST(InhibitionTable, ACallerLeavingEndsAllItsInhibitionsAndNoOthers) {
    InhibitionTable table;
    for (int i = 0; i < 3; ++i) table.Add(":1.10");
    const std::uint32_t kept = table.Add(":1.20");
    // The count returned is what was removed, 3 and then 0 on a repeat; the other caller's cookie
    // still works afterwards.
    EXPECT_EQ(table.RemoveCaller(":1.10"), 3u);
    EXPECT_FALSE(table.Holds(":1.10"));
    EXPECT_TRUE(table.Holds(":1.20"));
    EXPECT_EQ(table.RemoveCaller(":1.10"), 0u);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Remove(":1.20", kept), InhibitionTable::RemoveResult::Removed);
    EXPECT_TRUE(table.Empty());
}

TEST(InhibitionTable, RefusesPastEachCapAndAcceptsAgainOnceBelow) {
    InhibitionTable table;
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < InhibitionTable::kMaxPerCaller; ++i) {
        last = table.Add(":1.10");
        ASSERT_NE(last, 0u) << "inhibition " << i;
    }
    EXPECT_EQ(table.Add(":1.10"), 0u);
    EXPECT_NE(table.Add(":1.11"), 0u) << "one caller's cap does not limit another";
    ASSERT_EQ(table.Remove(":1.10", last), InhibitionTable::RemoveResult::Removed);
    EXPECT_NE(table.Add(":1.10"), 0u);

    // Many callers together stop at the overall cap.
    table.Clear();
    std::size_t added = 0;
    // A hundred callers ask for their full share each; nonzero cookies alone are counted, so the
    // sum stops at kMaxTotal.
    for (int caller = 0; caller < 100; ++caller)
        for (std::size_t i = 0; i < InhibitionTable::kMaxPerCaller; ++i)
            if (table.Add(":2." + std::to_string(caller))) ++added;
    EXPECT_EQ(added, InhibitionTable::kMaxTotal);
    EXPECT_EQ(table.Size(), InhibitionTable::kMaxTotal);
}

TEST(InhibitionTable, CookiesAreNeverZeroOrSharedAcrossTheWrap) {
    // Handed out from just below the wrap: 0 is skipped.
    InhibitionTable table(4294967294u);
    std::set<std::uint32_t> seen;
    // Counting up by one from 4294967294, the next five are 4294967295, 1, 2, 3 and 4. The same
    // caller takes all six, so its own cap must be at least that.
    const std::uint32_t first = table.Add(":1.10");
    EXPECT_EQ(first, 4294967294u);
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t cookie = table.Add(":1.10");
        EXPECT_NE(cookie, 0u);
        EXPECT_TRUE(seen.insert(cookie).second) << cookie;
    }
    EXPECT_FALSE(seen.count(first));
    EXPECT_TRUE(seen.count(1u));
}
