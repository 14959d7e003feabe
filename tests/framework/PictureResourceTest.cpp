#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "framework/Folders.h"
#include "framework/PictureResource.h"
#include "framework/TextureCache.h"
#include "render/Renderer.h"
#include "support/BmpWriter.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

uint16_t Texel(const platform::Texture& texture, int x, int y)
{
    return texture.Texels()[y * texture.Width() + x];
}

// A program folder of our own with a bitmap folder spelt in another case.
class PictureResourceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        saved_ = ProgramFolder();
        SetProgramFolder(dir_.Path());
        fs::create_directories(dir_.Path() / "demo data" / "bmp");
        DeleteTextureCache();
    }
    void TearDown() override
    {
        DeleteAndNull(gRenderer);
        DeleteTextureCache();
        SetProgramFolder(saved_);
    }
    void Write(uint32_t number, int width, int height, uint32_t rgb, const char* extension = ".bmp")
    {
        WriteWholeFile((dir_.Path() / "demo data" / "bmp" / (std::to_string(number) + extension)).string(),
                       MakeBmp24(width, height, std::vector<uint32_t>(size_t(width) * height, rgb)));
    }
    TempDir dir_;
    fs::path saved_;
};

} // namespace

TEST_F(PictureResourceTest, PlainPictureComesFromItsNumberedFileWithWhiteTurnedGrey)
{
    Write(1200, 3, 2, 0xFFFFFF, ".BMP");
    PictureResource picture;
    ASSERT_TRUE(picture.Load(0, 1200, 0, 0));
    EXPECT_EQ(picture.GetBounds(), (Rect{0, 0, 3, 2}));
    ASSERT_NE(picture.GetSurface(), nullptr);
    EXPECT_EQ(picture.GetTexture(), nullptr);
    EXPECT_EQ(picture.GetSurface()->At(2, 1), platform::PackRgb565(240, 240, 240));
    EXPECT_EQ(RegisteredPictureCount(), 1);
}

TEST_F(PictureResourceTest, BlackKeyKeepsWhite)
{
    Write(7, 2, 2, 0xFFFFFF);
    PictureResource picture;
    ASSERT_TRUE(LoadPictureWithBlackKey(picture, 1, 7));
    EXPECT_EQ(picture.GetSurface()->At(0, 0), 0xFFFF);
    EXPECT_TRUE(picture.Record()->colourKeyed);
    EXPECT_EQ(picture.Record()->colourKey, 0);
}

TEST_F(PictureResourceTest, TwoLoadsShareOneRecordAndTheSecondReleaseFreesIt)
{
    Write(5, 4, 4, 0x102030);
    auto* first = new PictureResource;
    auto* second = new PictureResource;
    ASSERT_TRUE(first->Load(2, 5, 0, 0));
    ASSERT_TRUE(second->Load(2, 5, 0, 0));
    EXPECT_EQ(first->Record(), second->Record());
    EXPECT_EQ(first->Record()->useCount, 2);
    EXPECT_EQ(GetTextureCache().Count(), 1);
    delete first;
    EXPECT_EQ(GetTextureCache().Count(), 1);
    EXPECT_EQ(second->Record()->useCount, 1);
    delete second;
    EXPECT_EQ(GetTextureCache().Count(), 0);
    EXPECT_EQ(RegisteredPictureCount(), 0);
}

TEST_F(PictureResourceTest, TexturesAreHalvedByTheRenderersReductionAndToFit)
{
    gRenderer = new Renderer;
    Write(10, 256, 16, 0x808080);
    Write(11, 512, 4, 0x808080);
    struct Case {
        uint32_t number;
        int32_t reduction;
        int32_t detail;
        int32_t width, height;
    };
    const Case cases[] = {
        {10, 1, 0, 128, 16}, {10, 2, 0, 128, 8}, {10, 2, 1, 128, 16}, {10, 0, 0, 256, 16}, {11, 0, 0, 256, 4},
    };
    for (const Case& c : cases) {
        gRenderer->SetTextureLevel(c.reduction);
        PictureResource picture;
        ASSERT_TRUE(picture.Load(2, c.number, c.detail, 0));
        EXPECT_EQ(picture.GetBounds(), (Rect{0, 0, c.width, c.height})) << c.number << " by " << c.reduction;
        EXPECT_EQ(picture.GetTexture()->Width(), c.width);
    }
}

TEST_F(PictureResourceTest, TextureTakesTheRenderersTintAndMagentaIsSeeThrough)
{
    gRenderer = new Renderer;
    gRenderer->SetColorScale(0.5f, 1.0f, 1.0f);
    WriteWholeFile((dir_.Path() / "demo data" / "bmp" / "20.bmp").string(),
                   MakeBmp24(2, 1, {0xFFFFFF, 0xFF00FF}));
    PictureResource picture;
    ASSERT_TRUE(picture.Load(2, 20, 0, 0));
    EXPECT_EQ(Texel(*picture.GetTexture(), 0, 0), 0x8000 | 16 << 10 | 31 << 5 | 31);
    // The see-through texel takes its neighbour's colour and stays clear.
    EXPECT_EQ(Texel(*picture.GetTexture(), 1, 0), 16 << 10 | 31 << 5 | 31);
    EXPECT_FALSE(gRenderer->IsTextureMemoryShort());
}

TEST_F(PictureResourceTest, APictureHeldFromAnotherLightIsLoadedAgainInThisOne)
{
    // A day battle's far country still held when the night's battle loads its own: the night's
    // copy is darkened, and each light keeps its own copy while both are held.
    gRenderer = new Renderer;
    Write(21, 2, 2, 0xFFFFFF);
    PictureResource day;
    ASSERT_TRUE(day.Load(2, 21, 0, 0));
    gRenderer->SetColorScale(0.5f, 0.5f, 0.5f);
    PictureResource night;
    ASSERT_TRUE(night.Load(2, 21, 0, 0));
    EXPECT_NE(night.Record(), day.Record());
    EXPECT_EQ(Texel(*night.GetTexture(), 0, 0), 0x8000 | 16 << 10 | 16 << 5 | 16);
    EXPECT_EQ(Texel(*day.GetTexture(), 0, 0), 0x8000 | 31 << 10 | 31 << 5 | 31);
    // A second load in the night's light shares the night's copy.
    PictureResource again;
    ASSERT_TRUE(again.Load(2, 21, 0, 0));
    EXPECT_EQ(again.Record(), night.Record());
    EXPECT_EQ(GetTextureCache().Count(), 2);
}

TEST_F(PictureResourceTest, AMissingOrBrokenBitmapFailsThatPictureOnly)
{
    gRenderer = new Renderer;
    WriteWholeFile((dir_.Path() / "demo data" / "bmp" / "30.bmp").string(), {'B', 'M', 1, 2, 3});
    PictureResource missing, broken;
    EXPECT_FALSE(missing.Load(0, 29, 0, 0));
    EXPECT_FALSE(broken.Load(2, 30, 0, 0));
    EXPECT_EQ(missing.GetBounds(), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(GetTextureCache().Count(), 0);
    EXPECT_FALSE(gRenderer->IsTextureMemoryShort()); // nothing was read, so no shortage
}

TEST_F(PictureResourceTest, AfterAShortageTheRestIsPassedOverUntilTheLevelSteps)
{
    gRenderer = new Renderer;
    Write(40, 64, 64, 0x404040);
    Write(41, 128, 128, 0x404040);
    Write(42, 32, 32, 0x404040);
    GetTextureCache().SetTextureMemoryLimit(64 * 64 * 2 + 32 * 32 * 2);
    PictureResource a, b, c;
    EXPECT_TRUE(a.Load(2, 40, 0, 0));
    EXPECT_FALSE(b.Load(2, 41, 0, 0));
    EXPECT_TRUE(gRenderer->IsTextureMemoryShort());
    EXPECT_FALSE(b.IsLoaded());
    // While memory is short a load answers at once and makes nothing.
    ASSERT_TRUE(c.Load(2, 42, 0, 0));
    EXPECT_EQ(c.GetTexture(), nullptr);
    // One level down the flag is clear and loads load again, halved.
    uint32_t level = 9;
    EXPECT_TRUE(gRenderer->StepTextureLevel(&level));
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(gRenderer->GetTextureLevel(), 1u);
    ASSERT_TRUE(c.Load(2, 42, 0, 0));
    ASSERT_NE(c.GetTexture(), nullptr);
    // A level down the loader halves the texture (as the reduction test above shows per size).
    EXPECT_EQ(c.GetBounds(), (Rect{0, 0, 16, 32}));
}

TEST_F(PictureResourceTest, ReleaseAllThenReloadAllBringsThePixelsBack)
{
    Write(50, 16, 16, 0x00FF00);
    Write(51, 4, 4, 0xFFFFFF);
    PictureResource texture, plain;
    ASSERT_TRUE(texture.Load(2, 50, 0, 0));
    ASSERT_TRUE(plain.Load(0, 51, 0, 0));
    GetTextureCache().ReleaseAll();
    EXPECT_EQ(texture.GetTexture(), nullptr);
    EXPECT_EQ(plain.GetSurface(), nullptr);
    EXPECT_EQ(GetTextureCache().Count(), 2);
    GetTextureCache().ReloadAll();
    ASSERT_NE(texture.GetTexture(), nullptr);
    ASSERT_NE(plain.GetSurface(), nullptr);
    EXPECT_EQ(plain.GetSurface()->At(0, 0), platform::PackRgb565(240, 240, 240));
    EXPECT_EQ(Texel(*texture.GetTexture(), 0, 0), 0x8000 | 31 << 5);
}

// A window that wants a missing picture asks for it each time it opens (the alert at every
// refusal): the folders are searched for it once, and again only after one of them changed.
TEST_F(PictureResourceTest, AMissingPictureIsLookedForAgainOnlyAfterItsFoldersChanged)
{
    const fs::path folders[] = {dir_.Path(), dir_.Path() / "demo data", dir_.Path() / "demo data" / "bmp"};
    const fs::file_time_type anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& folder : folders)
        fs::last_write_time(folder, anHourAgo);
    PictureResource picture;
    EXPECT_FALSE(picture.Load(0, 60, 0, 0));
    // The file put in place with its folder's time kept: the miss is remembered.
    Write(60, 2, 2, 0x123456);
    fs::last_write_time(folders[2], anHourAgo);
    EXPECT_FALSE(picture.Load(0, 60, 0, 0));
    EXPECT_FALSE(picture.Load(0, 60, 0, 0));
    // The folder changed (half an hour ago): the picture is looked for and found.
    fs::last_write_time(folders[2], anHourAgo + std::chrono::minutes(30));
    EXPECT_TRUE(picture.Load(0, 60, 0, 0));
    // A folder that changed a moment ago may still be changing within its clock's tick: a miss in
    // it is looked for again, even when its time stays.
    const fs::file_time_type aMomentAgo = fs::file_time_type::clock::now();
    fs::last_write_time(folders[2], aMomentAgo);
    PictureResource other;
    EXPECT_FALSE(other.Load(0, 61, 0, 0));
    Write(61, 2, 2, 0x654321);
    fs::last_write_time(folders[2], aMomentAgo);
    EXPECT_TRUE(other.Load(0, 61, 0, 0));
    // Another program folder is another search.
    TempDir second;
    fs::create_directories(second.Path() / "Demo Data" / "BMP");
    WriteWholeFile((second.Path() / "Demo Data" / "BMP" / "62.bmp").string(), MakeBmp24(1, 1, {0}));
    for (const fs::path& folder :
         {second.Path(), second.Path() / "Demo Data", second.Path() / "Demo Data" / "BMP"})
        fs::last_write_time(folder, anHourAgo);
    EXPECT_FALSE(other.Load(0, 62, 0, 0));
    SetProgramFolder(second.Path());
    EXPECT_TRUE(other.Load(0, 62, 0, 0));
}

// Where the data folder or its bitmap folder is missing, a picture already missed is not looked
// for again by reading the names of the folder that lacks it: the folder's time says whether a
// name came or went. A folder put in place with its parent's time kept leaves the miss remembered
// (as a file does above); once the parent's time moves, the picture is found.
TEST_F(PictureResourceTest, AMissedPictureUnderAMissingFolderIsLookedForAgainOnlyAfterItsParentChanged)
{
    struct Case {
        const char* name;
        std::vector<const char*> present; // the folders there before, below the program folder
    };
    const Case cases[] = {
        {"no data folder", {}},
        {"no bitmap folder", {"Demo Data"}},
    };
    const fs::file_time_type anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    uint32_t number = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        std::vector<fs::path> before{root.Path()};
        for (const char* part : c.present) {
            before.push_back(before.back() / part);
            fs::create_directory(before.back());
        }
        for (const fs::path& folder : before)
            fs::last_write_time(folder, anHourAgo);
        SetProgramFolder(root.Path());
        PictureResource picture;
        EXPECT_FALSE(picture.Load(0, number, 0, 0));
        fs::create_directories(root.Path() / "Demo Data" / "BMP");
        WriteWholeFile((root.Path() / "Demo Data" / "BMP" / (std::to_string(number) + ".bmp")).string(),
                       MakeBmp24(1, 1, {0x123456}));
        for (const fs::path& folder : before)
            fs::last_write_time(folder, anHourAgo);
        EXPECT_FALSE(picture.Load(0, number, 0, 0));
        fs::last_write_time(before.back(), anHourAgo + std::chrono::minutes(30));
        EXPECT_TRUE(picture.Load(0, number, 0, 0));
        ++number;
    }
}
