#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/Folders.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A prefix of our own: the binary in bin/, an installed content folder in share/kestrin/.
class ContentFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Bin()); }
    fs::path Bin() const { return root_.Path() / "bin"; }
    fs::path Share() const { return root_.Path() / "share" / "kestrin"; }
    static void MakeFolder(const fs::path& path) { fs::create_directories(path); }
    static void MakeFile(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        WriteWholeFile(path.string(), {1});
    }
    TempDir root_;
};

} // namespace

TEST_F(ContentFolderTest, LooksBesideTheBinaryThenInTheSharedFolder)
{
    const std::vector<fs::path> candidates = ContentFolderCandidates(Bin());
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], Bin());
    EXPECT_EQ(candidates[1], Share());
}

TEST_F(ContentFolderTest, TakesTheFirstFolderHoldingTheContent)
{
    enum class Where { Bin, Share, None };
    struct Case {
        const char* what;
        std::vector<std::string> folders; // relative to the prefix
        std::vector<std::string> files;
        Where expected;
    };
    const Case cases[] = {
        {"a build folder", {"bin/Demo Data"}, {}, Where::Bin},
        {"an installed game", {"share/kestrin/Demo Data"}, {}, Where::Share},
        {"both: the binary's own wins", {"bin/Demo Data", "share/kestrin/Demo Data"}, {}, Where::Bin},
        {"another case", {"share/kestrin/demo data"}, {}, Where::Share},
        {"a file by the name is no folder", {"share/kestrin/Demo Data"}, {"bin/Demo Data"}, Where::Share},
        {"a shared folder without content", {"share/kestrin/Scenarios"}, {}, Where::None},
        {"nothing at all", {}, {}, Where::None},
    };
    for (const Case& c : cases) {
        TempDir root;
        const fs::path bin = root.Path() / "bin";
        fs::create_directories(bin);
        for (const std::string& folder : c.folders)
            MakeFolder(root.Path() / folder);
        for (const std::string& file : c.files)
            MakeFile(root.Path() / file);
        const fs::path expected = c.expected == Where::Bin     ? bin
                                  : c.expected == Where::Share ? root.Path() / "share" / "kestrin"
                                                               : fs::path();
        EXPECT_EQ(FindContentFolder(bin), expected) << c.what;
    }
}

TEST_F(ContentFolderTest, FoundContentIsChosenWithoutAWord)
{
    MakeFolder(Share() / "Demo Data" / "BMP");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ChooseProgramFolder(Bin()), Share());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ContentFolderTest, MissingContentNamesEveryFolderLookedIn)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ChooseProgramFolder(Bin()), Bin());
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("are in none of the folders looked in: " + Bin().string() + ", " + Share().string()),
              std::string::npos)
        << told;
}
