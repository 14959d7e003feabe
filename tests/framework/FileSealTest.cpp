#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/SplayCoder.h"
#include "support/TempDir.h"

// Its own names, apart from those of the test files compiled with it.
namespace file_seal_test {

namespace {
using Bytes = std::vector<unsigned char>;

Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 engine(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(engine() % 24);
    return bytes;
}

// The common zip checksum, bit by bit: started at all ones, reflected polynomial, inverted.
uint32_t ZipCrc(const Bytes& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

const Bytes kMarker = {0x1A, 'K', 'e', 's', 't', 'S', 'v', '1'};

// The bytes followed by the marker and the big-endian checksum of everything before it.
Bytes Sealed(Bytes bytes)
{
    bytes.insert(bytes.end(), kMarker.begin(), kMarker.end());
    const uint32_t crc = ZipCrc(bytes);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(crc >> shift));
    return bytes;
}

Bytes Compressed(const Bytes& data)
{
    std::vector<uint8_t> code;
    SplayCompress(data.data(), data.size(), true, code);
    return code;
}

class FileSeal : public ::testing::Test {
  protected:
    // Nothing may be left in the game's temporary folder, whatever was refused.
    void TearDown() override { EXPECT_TRUE(scratch_.IsEmpty()) << "a temporary file was left behind"; }

    std::string Target() const { return folder_.File("game.qve"); }

    void Save(const Bytes& data)
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(Target().c_str(), true, 6));
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_TRUE(out.Close());
    }

    // The file read through its raw head and code as the game reads a saved game; whether it
    // opened, and with it whether the stream took it for changed.
    bool Open(const Bytes& file, Bytes* read, size_t size, bool& sealBroken)
    {
        WriteWholeFile(Target(), file);
        FileStream in;
        const bool opened = in.OpenPath(Target().c_str(), false, 5);
        sealBroken = in.SealBroken();
        if (opened && read) {
            read->assign(size, 0);
            in.ReadBytes(read->data(), static_cast<int32_t>(size));
            EXPECT_FALSE(in.HasError());
            EXPECT_EQ(in.GetRemaining(), 0u) << "the seal is not read as content";
        }
        in.Close();
        return opened;
    }

    TempDir folder_;
    GameTempFolderOverride scratch_;
};
} // namespace

TEST_F(FileSeal, TheCheckIsTheCommonZipChecksum)
{
    SealCrc crc;
    const char* text = "123456789";
    crc.Add(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    EXPECT_EQ(crc.Value(), 0xCBF43926u);
    EXPECT_EQ(crc.Count(), 9u);
}

TEST_F(FileSeal, ASavedFileEndsWithTheMarkerAndTheCheckOfEverythingBeforeIt)
{
    for (size_t size : {1025, 5000, 40000}) {
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        Save(data);
        const Bytes onDisk = ReadWholeFile(Target());
        EXPECT_EQ(onDisk, Sealed(Compressed(data))) << size;
        Bytes read;
        bool broken = true;
        ASSERT_TRUE(Open(onDisk, &read, size, broken)) << size;
        EXPECT_FALSE(broken);
        EXPECT_EQ(read, data) << size;
    }
}

TEST_F(FileSeal, AFileChangedAfterItWasWrittenIsRefusedAtOpening)
{
    const Bytes data = RandomBytes(6000, 7);
    Save(data);
    const Bytes file = ReadWholeFile(Target());
    ASSERT_GT(file.size(), 1100u + kSealSize);
    const size_t inCode = 1024 + (file.size() - 1024 - kSealSize) / 2;
    const size_t lastCode = file.size() - kSealSize - 1;
    struct Change {
        const char* what;
        Bytes bytes;
    };
    auto flip = [&](size_t at) {
        Bytes b = file;
        b[at] ^= 0x10;
        return b;
    };
    auto erase = [&](size_t at) {
        Bytes b = file;
        b.erase(b.begin() + static_cast<long>(at));
        return b;
    };
    auto insert = [&](size_t at, unsigned char value) {
        Bytes b = file;
        b.insert(b.begin() + static_cast<long>(at), value);
        return b;
    };
    const Change changes[] = {
        {"a byte of the plain head changed", flip(10)},
        {"a byte of the code changed", flip(inCode)},
        {"a byte of the code lost", erase(inCode)},
        {"a byte put into the code", insert(inCode, 0x5A)},
        {"a zero put in front of everything", insert(0, 0)},
        {"the last byte of the code lost", erase(lastCode)},
        {"a byte put between the code and its seal", insert(lastCode + 1, 0)},
        {"a byte of the check changed", flip(file.size() - 1)},
    };
    for (const Change& change : changes) {
        bool broken = false;
        EXPECT_FALSE(Open(change.bytes, nullptr, 0, broken)) << change.what;
        EXPECT_TRUE(broken) << change.what;
    }
    // The file as written still opens after all that.
    bool broken = true;
    EXPECT_TRUE(Open(file, nullptr, 0, broken));
    EXPECT_FALSE(broken);
}

TEST_F(FileSeal, AFileWithoutASealReadsAsBefore)
{
    // Written before saved games were sealed: the raw head and the code alone.
    const Bytes data = RandomBytes(3000, 9);
    Bytes read;
    bool broken = true;
    ASSERT_TRUE(Open(Compressed(data), &read, data.size(), broken));
    EXPECT_FALSE(broken);
    EXPECT_EQ(read, data);

    // A seal whose marker was changed is no seal: the code before it is whole and reads as it was.
    Bytes markerChanged = Sealed(Compressed(data));
    markerChanged[markerChanged.size() - kSealSize + 2] ^= 0x01;
    ASSERT_TRUE(Open(markerChanged, &read, data.size(), broken));
    EXPECT_FALSE(broken);
    EXPECT_EQ(read, data);
}

TEST_F(FileSeal, OnlySavedGamesAreSealed)
{
    const Bytes data = RandomBytes(3000, 11);
    for (uint32_t mode : {0u, 1u, 4u, 10u}) {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(Target().c_str(), true, mode));
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_TRUE(out.Close());
        const Bytes onDisk = ReadWholeFile(Target());
        ASSERT_GE(onDisk.size(), kSealSize);
        EXPECT_NE(Bytes(onDisk.end() - static_cast<long>(kSealSize), onDisk.end() - 4), kMarker) << mode;
    }
    // An empty saved game holds nothing to check and stays empty.
    Save({});
    EXPECT_TRUE(ReadWholeFile(Target()).empty());
}

} // namespace file_seal_test
