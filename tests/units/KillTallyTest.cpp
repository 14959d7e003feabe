#include <gtest/gtest.h>

#include <functional>

#include "framework/FileStream.h"
#include "support/TempDir.h"
#include "units/KillTally.h"
#include "units/TestUnit.h"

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

// Adding a tally adds its five counters, then each of its codes as many times as its count:
// a code already held gets its count raised, a new one is appended.
TEST(KillTallyTest, AddSumsTheCountersAndCreditsEachCodeByItsCount)
{
    KillTally total;
    total.first = 2;
    total.small[1] = 1;
    total.AddEntry(17);
    KillTally other;
    other.first = 3;
    other.second = 1;
    other.small[0] = 4;
    other.small[1] = 2;
    other.small[2] = 5;
    other.AddEntry(17);
    other.AddEntry(17);
    other.AddEntry(400);
    total.Add(other);
    EXPECT_EQ(total.first, 5);
    EXPECT_EQ(total.second, 1);
    EXPECT_EQ(total.small[0], 4);
    EXPECT_EQ(total.small[1], 3);
    EXPECT_EQ(total.small[2], 5);
    ASSERT_EQ(total.EntryCount(), 2);
    EXPECT_EQ(total.EntryAt(0)->code, 17);
    EXPECT_EQ(total.EntryAt(0)->count, 3);
    EXPECT_EQ(total.EntryAt(1)->code, 400);
    EXPECT_EQ(total.EntryAt(1)->count, 1);
    // The other tally is left as it was.
    EXPECT_EQ(other.EntryAt(0)->count, 2);
}

// The stored tally: u16 first, u16 second, three u8 counters, then 1 and the list (its owns flag,
// u32 count, each entry as u16 code and u8 count), or 0 and nothing more.
TEST(KillTallyTest, StoredTallyIsCountersThenTheListWhenThereIsOne)
{
    TempDir dir;
    KillTally tally;
    tally.first = 0x0102;
    tally.second = 0x0304;
    tally.small[0] = 5, tally.small[1] = 6, tally.small[2] = 7;
    EXPECT_EQ(WrittenBytes(dir.File("empty.bin"), [&](FileStream& out) { tally.Write(out); }),
              (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 0}));

    tally.AddEntry(0x01A4);
    tally.AddEntry(0xFFFF);
    tally.AddEntry(0x01A4);
    const std::vector<unsigned char> bytes =
        WrittenBytes(dir.File("list.bin"), [&](FileStream& out) { tally.Write(out); });
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 1, 1, 0, 0, 0, 2, 0x01, 0xA4, 2, 0xFF,
                                                 0xFF, 1}));

    const std::string path = dir.File("in.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    KillTally read;
    read.Read(in);
    EXPECT_FALSE(in.HasError());
    EXPECT_EQ(read.first, 0x0102);
    EXPECT_EQ(read.small[2], 7);
    ASSERT_EQ(read.EntryCount(), 2);
    EXPECT_EQ(read.EntryAt(0)->code, 0x01A4);
    EXPECT_EQ(read.EntryAt(0)->count, 2);
    EXPECT_EQ(read.EntryAt(1)->code, 0xFFFF);
}

} // namespace
