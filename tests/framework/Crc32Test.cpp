#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "framework/Crc32.h"

TEST(Crc32, TurnFileFormStartsAtZeroWithoutInversion)
{
    // The armour feeds each group's bytes last first: "abc" goes in as c, b, a.
    uint32_t crc = 0;
    for (char c : {'c', 'b', 'a'})
        crc = Crc32Update(crc, static_cast<uint8_t>(c));
    EXPECT_EQ(crc, 0x27EF2D92u);
}

TEST(Crc32, TableMatchesTheCommonChecksum)
{
    // Started at all ones and inverted at the end, the same step gives the well-known check value.
    const char* text = "123456789";
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < std::strlen(text); ++i)
        crc = Crc32Update(crc, static_cast<uint8_t>(text[i]));
    EXPECT_EQ(~crc, 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, 0), 0u);
}
