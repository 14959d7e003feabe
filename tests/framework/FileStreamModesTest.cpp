#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/FileSeal.h"
#include "framework/FileStream.h"
#include "framework/Random.h"
#include "framework/SplayCoder.h"
#include "support/BytesRead.h"
#include "support/TempDir.h"

// Its own names, apart from those of the test files compiled with it.
namespace file_stream_modes_test {

namespace {
using Bytes = std::vector<unsigned char>;

Bytes RandomBytes(size_t size, uint32_t seed, int alphabet = 256)
{
    std::mt19937 engine(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(engine() % static_cast<uint32_t>(alphabet));
    return bytes;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The game's temporary files folder is a fresh one, so that a test can see that the stream leaves
// nothing there.
class FileStreamModes : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_TRUE(scratch_.IsEmpty()) << "a temporary file was left behind"; }

    std::string Target(const char* name = "game.sav") const { return folder_.File(name); }

    void Save(const Bytes& data, uint32_t mode, const std::string& path)
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, mode));
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_TRUE(out.Close());
    }

    Bytes Load(uint32_t mode, const std::string& path, size_t size, bool* error = nullptr)
    {
        FileStream in;
        EXPECT_TRUE(in.OpenPath(path.c_str(), false, mode));
        Bytes got(size);
        in.ReadBytes(got.data(), static_cast<int32_t>(size));
        if (error)
            *error = in.HasError();
        // Nothing more than the written bytes is there (past them the error flag would rise).
        EXPECT_TRUE(in.Close() || error);
        return got;
    }

    TempDir folder_;
    GameTempFolderOverride scratch_;
};

Bytes Compressed(const Bytes& data, bool rawHead)
{
    std::vector<uint8_t> code;
    SplayCompress(data.data(), data.size(), rawHead, code);
    return code;
}

// A saved game's code followed by its seal (the seal's own form is tested in FileSealTest).
Bytes Sealed(Bytes code)
{
    SealCrc crc;
    crc.Add(code.data(), code.size());
    uint8_t seal[kSealSize];
    MakeSeal(crc, seal);
    code.insert(code.end(), seal, seal + kSealSize);
    return code;
}
} // namespace

TEST_F(FileStreamModes, EveryWritingModeReadsBackItsBytes)
{
    struct Pair {
        uint32_t write, read;
    };
    const Pair pairs[] = {{0, 0}, {1, 0}, {4, 3}, {6, 5}, {10, 9}};
    const size_t sizes[] = {1, 3, 4, 100, 1024, 1025, 16383, 16384, 16385, 70000};
    uint32_t seed = 40;
    for (const Pair& pair : pairs) {
        for (size_t size : sizes) {
            if (pair.write == 6 && size < kSplayRawHeadSize)
                continue; // short raw-head files: see the test below
            ++seed;
            const Bytes data = RandomBytes(size, seed, seed % 2 ? 256 : 12);
            const std::string path = Target();
            Save(data, pair.write, path);
            const Bytes onDisk = ReadWholeFile(path);
            if (pair.write <= 1) {
                EXPECT_EQ(onDisk, data);
            } else if (pair.write == 4) {
                EXPECT_EQ(onDisk, Compressed(data, false));
            } else if (pair.write == 6) {
                EXPECT_EQ(onDisk, Sealed(Compressed(data, true)));
            }
            EXPECT_EQ(Load(pair.read, path, size), data) << "mode " << pair.write << " size " << size;
            EXPECT_EQ(FilesIn(folder_.Path()), std::vector<std::string>{"game.sav"});
        }
    }
}

TEST_F(FileStreamModes, ShortFilesWithRawHeadReadBackWithTheEndCodeAfterThem)
{
    for (size_t size : {1, 2, 500, 1022, 1023}) {
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        Save(data, 6, Target());
        Bytes expected = data;
        expected.push_back(0x00);
        expected.push_back(0x80);
        // The seal after the code is not part of what the raw head copies.
        EXPECT_EQ(ReadWholeFile(Target()), Sealed(expected));
        if (expected.size() > kSplayRawHeadSize)
            expected.resize(kSplayRawHeadSize);
        bool error = false;
        EXPECT_EQ(Load(5, Target(), expected.size(), &error), expected) << size;
        EXPECT_FALSE(error);
    }
}

TEST_F(FileStreamModes, EmptyFilesStayEmpty)
{
    for (uint32_t mode : {0u, 4u, 6u, 10u}) {
        Save({}, mode, Target());
        EXPECT_TRUE(ReadWholeFile(Target()).empty()) << mode;
    }
    FileStream in;
    EXPECT_TRUE(in.OpenPath(Target().c_str(), false, 3));
    EXPECT_EQ(in.GetSize(), 0u);
    EXPECT_TRUE(in.Close());
}

TEST_F(FileStreamModes, TemporaryFilesAreDeletedAtClose)
{
    for (uint32_t mode : {2u, 8u}) {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(Target("transfer").c_str(), true, mode));
        out.WriteUInt32(0xDEADBEEF);
        out.Flush();
        EXPECT_EQ(ReadWholeFile(Target("transfer")), (Bytes{0xDE, 0xAD, 0xBE, 0xEF}));
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(std::filesystem::exists(Target("transfer"))) << mode;
    }
}

TEST_F(FileStreamModes, DecodingReadersLeaveTheirInputInPlace)
{
    const Bytes data = RandomBytes(5000, 9, 20);
    WriteWholeFile(Target(), Compressed(data, false));
    EXPECT_EQ(Load(3, Target(), data.size()), data);
    EXPECT_EQ(ReadWholeFile(Target()), Compressed(data, false));
}

TEST_F(FileStreamModes, CompressNowThenConvertToDecodedTempCarriesATransfer)
{
    const Bytes data = RandomBytes(30000, 10, 30);
    const Bytes code = Compressed(data, false);
    // The sender compresses its written file before sending it...
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(Target("send").c_str(), true, 2));
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        ASSERT_TRUE(out.CompressNow());
        EXPECT_EQ(out.Mode(), 2u);
        EXPECT_EQ(ReadWholeFile(Target("send")), code);
        Bytes sent(code.size());
        out.ReadBytes(sent.data(), static_cast<int32_t>(sent.size()));
        EXPECT_EQ(sent, code);
        EXPECT_TRUE(out.Close());
    }
    EXPECT_FALSE(std::filesystem::exists(Target("send")));
    // ...and the receiver writes what arrived, then reads it decoded.
    FileStream in;
    ASSERT_TRUE(in.OpenPath(Target("received").c_str(), true, 2));
    in.WriteBytes(code.data(), static_cast<int32_t>(code.size()));
    ASSERT_TRUE(in.ConvertToDecodedTemp());
    EXPECT_EQ(in.Mode(), 7u);
    EXPECT_FALSE(std::filesystem::exists(Target("received")));
    Bytes got(data.size());
    in.ReadBytes(got.data(), static_cast<int32_t>(got.size()));
    EXPECT_EQ(got, data);
    EXPECT_TRUE(in.Close());
    EXPECT_TRUE(FilesIn(folder_.Path()).empty());
}

TEST_F(FileStreamModes, CompressNowOnASaveReplacesTheTarget)
{
    const Bytes data = RandomBytes(3000, 12, 5);
    WriteWholeFile(Target(), {1, 2, 3});
    FileStream out;
    ASSERT_TRUE(out.OpenPath(Target().c_str(), true, 4));
    out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
    ASSERT_TRUE(out.CompressNow());
    EXPECT_EQ(out.Mode(), 0u);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(ReadWholeFile(Target()), Compressed(data, false));
    EXPECT_EQ(FilesIn(folder_.Path()), std::vector<std::string>{"game.sav"});
}

TEST_F(FileStreamModes, AttachedTargetIsCompressedInPlace)
{
    const Bytes data = RandomBytes(2000, 13, 7);
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(Target("direct").c_str(), true, 8)); // creates the file plainly
        out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
        out.Flush();
        // Leave the file: hand the name over to a mode-4 stream on the same file instead.
        FileStream again;
        ASSERT_TRUE(again.Attach(::open(Target("direct").c_str(), O_RDWR), Target("direct").c_str(), 4));
        EXPECT_TRUE(again.Close());
        EXPECT_EQ(ReadWholeFile(Target("direct")), Compressed(data, false));
        EXPECT_TRUE(out.Close());
    }
    EXPECT_FALSE(std::filesystem::exists(Target("direct")));
}

namespace {
// Makes every write that would grow a file past limit bytes fail, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
} // namespace

TEST_F(FileStreamModes, ASaveThatFailsHalfWayLeavesTheOldFileWhole)
{
    const Bytes old = RandomBytes(500, 1);
    struct Case {
        uint32_t mode;
        size_t size;
        rlim_t limit;
        const char* where;
    };
    const Bytes random = RandomBytes(15000, 2);
    const size_t codeSize = Compressed(random, true).size();
    ASSERT_GT(codeSize, random.size()) << "random bytes should not compress";
    const Case cases[] = {
        {0, 50000, 20000, "writing the content"},
        {1, 50000, 20000, "writing the content"},
        {6, 15000, (15000 + codeSize) / 2, "compressing"},
        {10, 15000, 18000, "armouring"},
    };
    for (const Case& c : cases) {
        WriteWholeFile(Target(), old);
        const Bytes data = RandomBytes(c.size, 2);
        bool closed = true;
        {
            FileSizeLimit limit(c.limit);
            FileStream out;
            ASSERT_TRUE(out.OpenPath(Target().c_str(), true, c.mode));
            out.WriteBytes(data.data(), static_cast<int32_t>(data.size()));
            closed = out.Close();
        }
        EXPECT_FALSE(closed) << "mode " << c.mode << " failing while " << c.where;
        EXPECT_EQ(ReadWholeFile(Target()), old) << "mode " << c.mode;
        EXPECT_EQ(FilesIn(folder_.Path()), std::vector<std::string>{"game.sav"}) << "mode " << c.mode;
    }
}

TEST_F(FileStreamModes, ASaveIntoAMissingFolderFails)
{
    FileStream out;
    EXPECT_FALSE(out.OpenPath(folder_.File("no such folder/game.sav").c_str(), true, 6));
    EXPECT_FALSE(out.Close());
}

TEST_F(FileStreamModes, JunkFilesAreCreatedExclusively)
{
    // Plant a link under the first name the stream will draw: it must be passed over, never
    // followed, and the file it points at left alone.
    TemporaryNameRandom().Seed(4242);
    PString31 firstName("Junk File ");
    firstName.FillRandomLetters();
    ASSERT_EQ(firstName.Length(), 31);
    WriteWholeFile(Target("victim"), {9, 9, 9});
    std::filesystem::create_symlink(Target("victim"), Target(firstName.CString()));

    const Bytes data = RandomBytes(100, 3);
    TemporaryNameRandom().Seed(4242);
    Save(data, 4, Target());
    EXPECT_EQ(ReadWholeFile(Target()), Compressed(data, false));
    EXPECT_EQ(ReadWholeFile(Target("victim")), (Bytes{9, 9, 9}));
    EXPECT_TRUE(std::filesystem::is_symlink(Target(firstName.CString())));
}

TEST_F(FileStreamModes, DecodedCopiesLiveInTheTemporaryFolderWhileTheStreamIsOpen)
{
    const Bytes data = RandomBytes(100, 4);
    WriteWholeFile(Target(), Compressed(data, true));
    FileStream in;
    ASSERT_TRUE(in.OpenPath(Target().c_str(), false, 5));
    const std::vector<std::string> names = FilesIn(scratch_.Path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), 31u);
    EXPECT_EQ(names[0].rfind("Junk File ", 0), 0u);
    EXPECT_TRUE(in.Close());
}

// A saved game, scenario or e-mail turn file far larger than any the game writes is refused when it
// is opened, before it is read through: a damaged or planted file of many megabytes would otherwise
// hold the game while its every byte is checked and decoded.
TEST_F(FileStreamModes, AFileFarLargerThanAnyGameIsRefusedUnread)
{
    for (const uint32_t mode : {5u, 9u}) {
        SCOPED_TRACE(mode);
        const std::string path = Target(mode == 9 ? "huge.txt" : "huge.qve");
        Save(RandomBytes(4000, 7), mode == 9 ? 10 : 6, path);
        // A hole: the file's length without its blocks.
        std::filesystem::resize_file(path, uint64_t{50} << 20);
        const uint64_t before = BytesReadSoFar();
        FileStream in;
        EXPECT_FALSE(in.OpenPath(path.c_str(), false, mode));
        EXPECT_LT(BytesReadSoFar() - before, uint64_t{1} << 20) << "the file was read through";
        EXPECT_TRUE(in.HasError());
        in.Close();
        std::filesystem::remove(path);
    }
}

} // namespace file_stream_modes_test
