#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/Crc32.h"
#include "framework/FileStream.h"
#include "support/TempDir.h"

namespace {
using Bytes = std::vector<unsigned char>;

const std::string kHeader = "----------------- Play-By-Email Data Follows This Line -----------------";
const std::string kEnd = "---------------------- End of Play-By-Email Data -----------------------";
const std::string kMarker = "/1^7890-=q$wree$k.dj+Wgbv.Uhcty*u23iU(op[]'klkjBh456-nz,k56yHBS)";

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class EmailArmour : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(scratch_.IsEmpty()) << "a temporary file was left behind"; }

    // The armoured text of the given bytes, made in place on a transfer file.
    std::string Armour(const Bytes& data)
    {
        const std::string path = dir_.File("plain");
        FileStream stream;
        EXPECT_TRUE(stream.OpenPath(path.c_str(), true, 0));
        stream.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        EXPECT_TRUE(stream.RewriteEncoded(false, false));
        EXPECT_TRUE(stream.Close());
        return AsText(ReadWholeFile(path));
    }

    // Unarmours text; answers whether it was accepted, with the bytes and the stream's CRC.
    bool Unarmour(const std::string& text, Bytes* out = nullptr, uint32_t* crc = nullptr)
    {
        const std::string path = dir_.File("mail.txt");
        WriteWholeFile(path, AsBytes(text));
        FileStream stream;
        EXPECT_TRUE(stream.OpenPath(path.c_str(), false, 0));
        const bool accepted = stream.DecodeToTempFile(false, false);
        if (accepted && out) {
            out->assign(stream.GetSize(), 0);
            stream.ReadBytes(out->data(), static_cast<int32_t>(out->size()));
        }
        if (crc)
            *crc = stream.LastEmailCrc();
        stream.Close();
        return accepted;
    }

    TempDir dir_;
    GameTempFolderOverride scratch_;
};

Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(engine());
    return bytes;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}
} // namespace

TEST_F(EmailArmour, AbcArmoursToTheKnownText)
{
    const std::string expected = kHeader + "\r\n" + kMarker + "MK9X;\r\n" + "9ywhYU\r\n" + kEnd + "\r\n";
    EXPECT_EQ(Armour(AsBytes("abc")), expected);
    Bytes back;
    uint32_t crc = 0;
    ASSERT_TRUE(Unarmour(expected, &back, &crc));
    EXPECT_EQ(back, AsBytes("abc"));
    EXPECT_EQ(crc, 0x27EF2D92u);
}

TEST_F(EmailArmour, EmptyInputMakesNoText)
{
    EXPECT_EQ(Armour({}), "");
}

TEST_F(EmailArmour, ALastPartialGroupCarriesZeros)
{
    const std::string text = Armour({1, 2, 3, 4});
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), kMarker.size() + 8 + 1);
    Bytes back;
    ASSERT_TRUE(Unarmour(text, &back));
    EXPECT_EQ(back, (Bytes{1, 2, 3, 4, 0, 0}));
}

TEST_F(EmailArmour, LinesHoldSeventyTwoCharacters)
{
    // 2 groups beside the marker, two full lines of 18, then 5 groups and the end mark.
    const Bytes data = RandomBytes(3 * (2 + 18 + 18 + 5), 1);
    const std::vector<std::string> lines = Lines(Armour(data));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[1].size(), 72u);
    EXPECT_EQ(lines[1].substr(0, 64), kMarker);
    EXPECT_EQ(lines[2].size(), 72u);
    EXPECT_EQ(lines[3].size(), 72u);
    EXPECT_EQ(lines[4].size(), 5u * 4 + 1);
    EXPECT_EQ(lines[4].back(), ';');
    EXPECT_EQ(lines[5].size(), 6u);
    EXPECT_EQ(lines[6], kEnd);
    for (size_t i = 2; i < 5; ++i) {
        for (char c : lines[i].substr(0, i == 4 ? 20 : 72))
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= '?' && c <= 'Z') || (c >= 'a' && c <= 'z')) << c;
    }
}

TEST_F(EmailArmour, LargeInputRoundTripsAcrossBlocks)
{
    for (size_t size : {16382, 16383, 16384, 50000}) {
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        Bytes back;
        ASSERT_TRUE(Unarmour(Armour(data), &back)) << size;
        back.resize(size);
        EXPECT_EQ(back, data) << size;
    }
}

TEST_F(EmailArmour, MailAroundTheDataAndBlankLinesAreAccepted)
{
    const Bytes data = RandomBytes(300, 2);
    std::string text = Armour(data);
    // Blank lines between the groups, as some mail programs add.
    size_t at = text.find("\r\n", kHeader.size() + 2);
    text.insert(at, "\r\n\r\n\n");
    // Mail headers before, with a false start of the marker that runs straight into the real one.
    text = "From: opponent\r\nSubject: turn 5\r\n\r\n> " + kMarker.substr(0, 20) + "x " +
           kMarker.substr(0, 7) + text + "\r\n-- \r\nsignature\r\n";
    Bytes back;
    ASSERT_TRUE(Unarmour(text, &back));
    back.resize(data.size());
    EXPECT_EQ(back, data);
}

TEST_F(EmailArmour, APartialMarkerRightBeforeTheRealOneStillMatches)
{
    const std::string text = Armour(AsBytes("abc"));
    const size_t marker = text.find(kMarker);
    for (size_t cut = 1; cut < kMarker.size(); cut += 9) {
        std::string damaged = text;
        damaged.insert(marker, kMarker.substr(0, cut));
        EXPECT_TRUE(Unarmour(damaged)) << cut;
    }
}

TEST_F(EmailArmour, ChangedCharactersAreRejected)
{
    const std::string text = Armour(RandomBytes(200, 3));
    const size_t data = text.find(kMarker) + kMarker.size();
    const size_t end = text.find(';');
    const std::string alphabet = "0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (size_t i = data; i < end; i += 5) {
        if (text[i] == '\r' || text[i] == '\n')
            continue;
        std::string damaged = text;
        damaged[i] = alphabet[(alphabet.find(text[i]) + 1 + i % 60) % 64];
        EXPECT_FALSE(Unarmour(damaged)) << "position " << i;
    }
    std::string spaced = text;
    spaced.insert(spaced.begin() + static_cast<std::ptrdiff_t>(data + 10), ' ');
    EXPECT_FALSE(Unarmour(spaced));
    std::string lowered = text;
    for (size_t i = data; i < end; ++i) {
        if (lowered[i] >= 'A' && lowered[i] <= 'Z') {
            lowered[i] = static_cast<char>(lowered[i] + 32);
            break;
        }
    }
    EXPECT_FALSE(Unarmour(lowered));
}

TEST_F(EmailArmour, IncompleteTextIsRejected)
{
    const std::string text = Armour(RandomBytes(100, 4));
    EXPECT_FALSE(Unarmour("no marker here"));
    EXPECT_FALSE(Unarmour(""));
    EXPECT_FALSE(Unarmour(text.substr(0, text.find(';'))));
    EXPECT_FALSE(Unarmour(text.substr(0, text.find(';') + 5)));
    std::string noMarker = text;
    noMarker[noMarker.find(kMarker) + 30] = '#';
    EXPECT_FALSE(Unarmour(noMarker));
}

TEST_F(EmailArmour, TurnFilesRoundTripAndKeepTheirCrc)
{
    const Bytes data = RandomBytes(20000, 5);
    const std::string path = dir_.File("Turn 3.txt");
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 10));
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_TRUE(out.Close());
    }
    const std::string text = AsText(ReadWholeFile(path));
    EXPECT_EQ(text.rfind(kHeader, 0), 0u);
    uint32_t crcOfText = 0;
    ASSERT_TRUE(Unarmour(text, nullptr, &crcOfText));
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 9));
    EXPECT_EQ(in.LastEmailCrc(), crcOfText);
    EXPECT_NE(crcOfText, 0u);
    Bytes back(data.size());
    in.ReadBytes(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(in.HasError());
    EXPECT_TRUE(in.Close());

    // A damaged turn file is not opened, and leaves nothing behind.
    std::string damaged = text;
    damaged[text.find(kMarker) + kMarker.size() + 3] ^= 1;
    WriteWholeFile(path, AsBytes(damaged));
    FileStream refused;
    EXPECT_FALSE(refused.OpenPath(path.c_str(), false, 9));
    refused.Close();
}

TEST_F(EmailArmour, AStoredTurnFileReadsAndIsWrittenAlike)
{
    // A turn file made by a separate implementation of the coder and the armour.
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "Turn 3. Orders: the first platoon moves to the farm; the guns hold fire. ";
    const Bytes stored = ReadWholeFile(std::string(KESTRIN_TEST_DATA) + "/framework/email-turn.txt");
    ASSERT_FALSE(stored.empty());

    const std::string path = dir_.File("turn.txt");
    WriteWholeFile(path, stored);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 9));
    Bytes back(text.size());
    in.ReadBytes(back.data(), static_cast<int32_t>(back.size()));
    EXPECT_EQ(AsText(back), text);
    EXPECT_TRUE(in.Close());

    FileStream out;
    ASSERT_TRUE(out.OpenPath(path.c_str(), true, 10));
    out.WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(path), stored);
}
