#include <gtest/gtest.h>

#include <functional>

#include "units/KillTally.h"

namespace {

struct HasAnyCase {
    const char* name;
    std::function<void(KillTally&)> fill;
};

// Every counter, and a credit alone, is enough for the tally to have something to show.
TEST(KillTallyTest, HasAnyAnswersForEachCounterAndCredit)
{
    const HasAnyCase cases[] = {
        {"first counter", [](KillTally& t) { t.first = 1; }},
        {"second counter", [](KillTally& t) { t.second = 1; }},
        {"guns", [](KillTally& t) { t.small[0] = 1; }},
        {"mortars", [](KillTally& t) { t.small[1] = 1; }},
        {"aircraft", [](KillTally& t) { t.small[2] = 1; }},
        {"a vehicle credit", [](KillTally& t) { t.AddEntry(12); }},
        {"an unidentified vehicle", [](KillTally& t) { t.AddEntry(0xFFFF); }},
    };
    for (const HasAnyCase& c : cases) {
        KillTally tally;
        EXPECT_FALSE(tally.HasAny()) << c.name;
        c.fill(tally);
        EXPECT_TRUE(tally.HasAny()) << c.name;
        tally.Clear();
        EXPECT_FALSE(tally.HasAny()) << c.name << " after Clear";
    }
}

// Adding an empty tally leaves an empty one empty; adding a credited one carries the credit.
TEST(KillTallyTest, HasAnyFollowsAdd)
{
    KillTally empty;
    KillTally total;
    total.Add(empty);
    EXPECT_FALSE(total.HasAny());
    KillTally credited;
    credited.AddEntry(3);
    total.Add(credited);
    EXPECT_TRUE(total.HasAny());
}

} // namespace
