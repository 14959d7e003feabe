#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "framework/BmpReader.h"
#include "support/BmpWriter.h"
#include "support/TempDir.h"

namespace {

const std::vector<uint32_t> kSixPixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};

void Put32(std::vector<unsigned char>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (v >> (8 * i)) & 0xFF;
}

} // namespace

TEST(BmpReaderTest, Reads24BitBottomUpAndTopDown)
{
    for (bool topDown : {false, true}) {
        const auto bytes = MakeBmp24(3, 2, kSixPixels, topDown);
        BmpImage image;
        ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image), BmpResult::Ok);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, kSixPixels);
    }
}

TEST(BmpReaderTest, Reads8BitThroughThePaletteAndMissingEntriesAreBlack)
{
    const auto bytes = MakeBmp8(3, 1, {0, 1, 7}, {0x102030, 0xFFFF00});
    BmpImage image;
    ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image), BmpResult::Ok);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0x102030, 0xFFFF00, 0x000000}));
}

TEST(BmpReaderTest, ReadsAFileFromDisk)
{
    TempDir dir;
    WriteWholeFile(dir.File("1200.bmp"), MakeBmp24(3, 2, kSixPixels));
    BmpImage image;
    EXPECT_EQ(ReadBmpFile(dir.File("1200.bmp").c_str(), image), BmpResult::Ok);
    EXPECT_EQ(image.At(2, 1), 0xFF00FFu);
    EXPECT_EQ(ReadBmpFile(dir.File("missing.bmp").c_str(), image), BmpResult::CannotRead);
}

TEST(BmpReaderTest, EveryTruncationFailsCleanly)
{
    const auto whole = MakeBmp8(5, 3, std::vector<uint8_t>(15, 1), {0, 0xFFFFFF});
    for (size_t n = 0; n < whole.size(); ++n) {
        BmpImage image;
        EXPECT_NE(DecodeBmp(whole.data(), n, image), BmpResult::Ok) << n;
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(BmpReaderTest, LyingHeadersFailWithTheirReason)
{
    struct Case {
        const char* what;
        size_t offset; // where the lie is written
        uint32_t value;
        int width; // 16 or 32 bits written (0: one byte)
        BmpResult expected;
    };
    const Case cases[] = {
        {"signature", 0, 'X', 0, BmpResult::NotBitmap},
        {"header size", 14, 41, 32, BmpResult::BadHeader},
        {"huge width", 18, 100000, 32, BmpResult::TooLarge},
        {"huge height", 22, 0x80000000u + 1, 32, BmpResult::TooLarge},
        {"zero width", 18, 0, 32, BmpResult::BadHeader},
        {"zero height", 22, 0, 32, BmpResult::BadHeader},
        {"width beyond the data", 18, 4000, 32, BmpResult::Truncated},
        {"planes", 26, 2, 16, BmpResult::BadHeader},
        {"depth", 28, 7, 16, BmpResult::Unsupported},
        {"run-length compression", 30, 1, 32, BmpResult::Unsupported},
        {"pixel offset beyond the file", 10, 0x7FFFFFFF, 32, BmpResult::Truncated},
        {"pixel offset inside the header", 10, 20, 32, BmpResult::BadHeader},
        {"palette too long", 46, 300, 32, BmpResult::BadHeader},
        {"palette beyond the file", 46, 200, 32, BmpResult::Truncated},
    };
    for (const Case& c : cases) {
        auto bytes = MakeBmp8(4, 4, std::vector<uint8_t>(16, 1), {0, 0xFFFFFF});
        if (c.width == 0)
            bytes[c.offset] = static_cast<unsigned char>(c.value);
        else if (c.width == 16) {
            bytes[c.offset] = c.value & 0xFF;
            bytes[c.offset + 1] = (c.value >> 8) & 0xFF;
        } else
            Put32(bytes, c.offset, c.value);
        BmpImage image;
        EXPECT_EQ(DecodeBmp(bytes.data(), bytes.size(), image), c.expected) << c.what;
        EXPECT_TRUE(image.pixels.empty()) << c.what;
    }
}

TEST(BmpReaderTest, ReadsBitFieldsAnd16BitFiveFiveFive)
{
    // 2 x 1, 16 bits, bit fields 5-6-5 after a 40-byte header.
    std::vector<unsigned char> bytes(14 + 40 + 12 + 4, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, 14 + 40 + 12);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, 2);
    Put32(bytes, 22, 1);
    bytes[26] = 1;
    bytes[28] = 16;
    Put32(bytes, 30, 3);
    Put32(bytes, 54, 0xF800);
    Put32(bytes, 58, 0x07E0);
    Put32(bytes, 62, 0x001F);
    bytes[66] = 0x00;
    bytes[67] = 0xF8; // pure red
    bytes[68] = 0xE0;
    bytes[69] = 0x07; // pure green
    BmpImage image;
    ASSERT_EQ(DecodeBmp(bytes.data(), bytes.size(), image), BmpResult::Ok);
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
}

// The hand-made seeds (named *.bmp) are good pictures of each layout; what fuzzing added beside
// them (named by hash) may be damaged and is read by the fuzz target, not here.
TEST(BmpReaderTest, EveryHandMadeSeedOfTheFuzzCorpusReads)
{
    const std::filesystem::path corpus =
        std::filesystem::path(KESTRIN_TEST_DATA).parent_path().parent_path() / "fuzz" / "corpus" / "bmp";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".bmp")
            continue;
        BmpImage image;
        EXPECT_EQ(ReadBmpFile(entry.path().c_str(), image), BmpResult::Ok) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 8);
}
