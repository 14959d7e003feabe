/*
 * Checks small helpers on their own: rectangle arithmetic, overlapping moves, deletion through a
 * pointer, delays and large allocations.
 */
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Memory.h"
#include "framework/Rect.h"
#include "framework/Timing.h"

TEST(Rect, GrowAndShift)
{
    Rect r{10, 10, 20, 20};
    // The amounts are horizontal, then vertical, and each moves both opposite edges: 10 - 2 = 8
    // and 20 + 2 = 22 across, 7 and 23 down.
    GrowRect(r, 2, 3);
    EXPECT_EQ(r, (Rect{8, 7, 22, 23}));
    Rect s{10, 10, 20, 20};
    ShiftRect(s, -10, 5);
    EXPECT_EQ(s, (Rect{0, 15, 10, 25}));
    Rect t;
    CopyRectangle(s, t);
    EXPECT_EQ(t, s);
}

TEST(Utilities, BlockMoveHandlesOverlap)
{
    char text[] = "abcdefgh";
    // The source comes first, unlike in memmove. Copying forward byte by byte would overwrite the
    // source and give "abababah".
    BlockMove(text, text + 2, 5);
    EXPECT_STREQ(text, "ababcdeh");
    BlockMove(text + 2, text, 0);
    EXPECT_STREQ(text, "ababcdeh");
}

TEST(Utilities, DeleteAndNullClearsAndToleratesNull)
{
    struct Counted : RootObject {
        explicit Counted(int& n) : deaths(n) {}
        ~Counted() override { ++deaths; }
        int& deaths;
    };
    int deaths = 0;
    RootObject* object = new Counted(deaths);
    DeleteAndNull(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(deaths, 1);
    DeleteAndNull(object);
    EXPECT_EQ(deaths, 1);
}

TEST(Utilities, DelayZeroReturnsAtOnce)
{
    const uint32_t before = TickCount();
    // The delay returns the tick count at its end, so the time passed can be read from it
    // directly.
    EXPECT_LE(DelayMilliseconds(0) - before, 5u);
    EXPECT_GE(DelayMilliseconds(20) - before, 20u);
}

TEST(Utilities, LargestBlockIsCappedAndHalves)
{
    size_t size = 0;
    void* block = Application::AllocateLargestBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, Application::kLargestBlockCap);
    Application::FreeLargeBlock(block);

    // The size goes in as a request and comes back as what was obtained.
    size = 4096;
    block = Application::AllocateLargestBlock(size);
    EXPECT_EQ(size, 4096u);
    Application::FreeLargeBlock(block);
}
