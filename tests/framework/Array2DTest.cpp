#include <gtest/gtest.h>

#include <cstring>

#include "framework/Array2D.h"
#include "framework/FileStream.h"
#include "support/TempDir.h"

TEST(Array2D, ElementsLieRowByRow)
{
    Array2D grid;
    ASSERT_TRUE(grid.Allocate(2, 3, 4));
    EXPECT_EQ(grid.Count(), 12u);
    uint32_t rows = 0, columns = 0;
    grid.GetDimensions(rows, columns);
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(columns, 4u);
    auto* base = static_cast<uint8_t*>(grid.ElementAt(0, 0));
    EXPECT_EQ(static_cast<uint8_t*>(grid.ElementAt(2, 1)) - base, 18);
}

TEST(Array2D, SetAtCopiesExactlyOneElement)
{
    for (uint16_t size : {3, 20}) {
        Array2D grid;
        ASSERT_TRUE(grid.Allocate(size, 2, 2));
        grid.Clear();
        uint8_t source[32];
        std::memset(source, 0xAB, sizeof source);
        grid.SetAt(0, 1, source);
        auto* bytes = grid.As<uint8_t>();
        for (int i = 0; i < 4 * size; ++i)
            EXPECT_EQ(bytes[i], (i >= size && i < 2 * size) ? 0xAB : 0) << size << " " << i;
    }
}

TEST(Array2D, ClearOnAnUnallocatedArrayDoesNothing)
{
    Array2D grid;
    grid.Clear();
    EXPECT_TRUE(grid.IsEmpty());
}

TEST(Array2D, CloneIsIndependent)
{
    Array2D grid;
    ASSERT_TRUE(grid.Allocate(4, 2, 3));
    grid.Clear();
    grid.At<int32_t>(1, 2) = 7;
    Array2D* copy = static_cast<Array2D*>(grid.Clone());
    EXPECT_EQ(copy->At<int32_t>(1, 2), 7);
    copy->At<int32_t>(1, 2) = 9;
    EXPECT_EQ(grid.At<int32_t>(1, 2), 7);
    DeleteAndNull(copy);
}

TEST(Array2D, StreamFormAndRoundTrip)
{
    TempDir dir;
    const std::string path = dir.File("grid");
    Array2D grid;
    ASSERT_TRUE(grid.Allocate(2, 1, 1));
    grid.SetExtra(5);
    grid.At<uint16_t>(0, 0) = 0x0102;
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        grid.Write(out);
        ASSERT_TRUE(out.Close());
    }
    const std::vector<unsigned char> expected = {0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 5, 0x02, 0x01};
    EXPECT_EQ(ReadWholeFile(path), expected);

    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    Array2D back;
    back.Read(in);
    EXPECT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.Extra(), 5u);
    EXPECT_EQ(back.At<uint16_t>(0, 0), 0x0102);
}

TEST(Array2D, ShapesThatDoNotFitTogetherReadAsEmpty)
{
    TempDir dir;
    // count 7 with 2 columns; a huge count; a truncated body; a size within the limit that the
    // file cannot hold; elements without columns; a cut head.
    const std::vector<std::vector<unsigned char>> streams = {
        {0, 0, 0, 7, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0, 0, 0},
        {0, 0, 0, 4, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1},
        {0x01, 0, 0, 0, 0, 4, 0, 0, 0x10, 0, 0, 0, 0, 0, 1, 2, 3, 4},
        {0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2},
        {0, 0, 0, 1, 0, 1, 0, 0},
    };
    for (size_t k = 0; k < streams.size(); ++k) {
        const std::string path = dir.File("bad" + std::to_string(k));
        WriteWholeFile(path, streams[k]);
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        Array2D grid;
        grid.Read(in);
        EXPECT_TRUE(grid.IsEmpty()) << k;
        EXPECT_EQ(grid.Count(), 0u) << k;
        EXPECT_TRUE(in.HasError()) << k;
        uint32_t rows = 1, columns = 1;
        grid.GetDimensions(rows, columns);
        EXPECT_EQ(rows, 0u) << k;
    }
}

TEST(Array2D, AnEmptyGridRoundTrips)
{
    TempDir dir;
    const std::string path = dir.File("empty");
    WriteWholeFile(path, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 9});
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    Array2D grid;
    grid.Read(in);
    EXPECT_FALSE(in.HasError());
    EXPECT_EQ(grid.Count(), 0u);
    EXPECT_EQ(grid.Extra(), 9u);
    EXPECT_EQ(grid.Rows(), 0u);
}
