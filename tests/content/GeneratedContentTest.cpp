// The generated pictures and sounds, checked as the game reads them: through its own bitmap and
// sound loaders, against what the screens that use them expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BuildProgramFolder.h"
#include "ContentIndex.h"
#include "ShippedContentIndex.h"
#include "framework/BmpReader.h"
#include "framework/PString.h"
#include "framework/WaveFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using GeneratedContent = BuildProgramFolder;

int Channel(uint32_t rgb, int shift)
{
    return static_cast<int>(rgb >> shift & 0xFF);
}

// Mean of the largest channel difference between column a and column b of an image (or rows).
double LineDifference(const BmpImage& a, int lineA, const BmpImage& b, int lineB, bool columns)
{
    const int count = columns ? a.height : a.width;
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t pa = columns ? a.At(lineA, i) : a.At(i, lineA);
        const uint32_t pb = columns ? b.At(lineB, i) : b.At(i, lineB);
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(Channel(pa, shift) - Channel(pb, shift)));
        sum += worst;
    }
    return sum / count;
}

struct Samples {
    std::vector<int16_t> values;
    int channels = 1;
    size_t Frames() const { return values.size() / channels; }
    int At(size_t frame, int channel) const { return values[frame * channels + channel]; }
};

// A cached sound through the game's reader; a streamed one (looping music) whole, through the
// chunk walk the stream uses, since the cache's reader stops at a buffer's worth.
Samples ReadSound(const IndexedSound& sound)
{
    PString255 name;
    WaveFileName(name, sound.number);
    const std::string path = (fs::path(KESTRIN_PROGRAM_DIR) / name.CString()).string();
    Samples out;
    out.channels = sound.channels;
    if (!sound.loop) {
        uint32_t bytes = 0;
        std::unique_ptr<uint8_t[]> data;
        EXPECT_EQ(ReadWaveFile(path.c_str(), sound.channels, bytes, data), kWaveOk) << path;
        for (uint32_t i = 0; data && i + 1 < bytes; i += 2)
            out.values.push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
        return out;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (!file)
        return out;
    WaveLayout layout;
    EXPECT_EQ(ReadWaveLayout(file, layout), kWaveOk) << path;
    EXPECT_TRUE(IsPlayableWaveFormat(layout, sound.channels)) << path;
    std::vector<uint8_t> bytes(layout.dataSize);
    std::fseek(file, static_cast<long>(layout.dataOffset), SEEK_SET);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.values.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

} // namespace

TEST(ContentIndex, ListsWhatTheScreensUse)
{
    // The pictures and sounds of the start, main and alert screens, with the sizes their layouts
    // are built around.
    const struct {
        uint32_t number;
        int width, height, frames;
    } pictures[] = {
        {2600, 16, 16, 1},    {2601, 16, 16, 1},    {2602, 16, 16, 1},     {2603, 16, 16, 1},
        {2604, 16, 16, 1},    {2605, 16, 16, 1},    {2606, 16, 16, 1},     {2607, 16, 16, 1},
        {2608, 100, 32, 1},   {2609, 100, 32, 1},   {2610, 100, 32, 1},    {2611, 100, 32, 1},
        {2615, 100, 32, 1},   {2616, 100, 32, 1},   {2691, 100, 96, 3},    {2692, 100, 96, 3},
        {11101, 100, 96, 3},  {11001, 800, 600, 1}, {11002, 1024, 768, 1}, {11003, 800, 600, 1},
        {11004, 800, 540, 1}, {11211, 800, 26, 1},  {11212, 1024, 26, 1},  {11200, 294, 150, 3},
        {11201, 294, 150, 3}, {11204, 294, 150, 3},
    };
    for (const auto& p : pictures) {
        const IndexedPicture* indexed = ShippedContentIndex().FindPicture(p.number);
        ASSERT_NE(indexed, nullptr) << p.number;
        EXPECT_EQ(indexed->width, p.width) << p.number;
        EXPECT_EQ(indexed->height, p.height) << p.number;
        EXPECT_EQ(indexed->frames, p.frames) << p.number;
        EXPECT_EQ(indexed->kind, "plain") << p.number;
    }
    for (uint32_t number : {150u, 151u, 152u, 153u, 154u, 170u, 171u, 190u})
        ASSERT_NE(ShippedContentIndex().FindSound(number), nullptr) << number;
    const IndexedSound* music = ShippedContentIndex().FindSound(5010);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->channels, 2);
    EXPECT_TRUE(music->loop);
    // The quit waits 1,450 ms for its sound.
    EXPECT_LE(ShippedContentIndex().FindSound(171)->maxMs, 1450);
}

TEST(ContentIndex, NamesFilesAsTheLoadersDo)
{
    for (uint32_t number : {42u, 150u, 5010u, 12345u}) {
        PString255 name;
        WaveFileName(name, number);
        EXPECT_EQ(SoundPath(number), name.CString());
    }
    EXPECT_EQ(PicturePath(11003), "Demo Data/BMP/11003.bmp");
}

TEST_F(GeneratedContent, EveryPictureHasItsSizeAndFrames)
{
    for (const IndexedPicture& p : ShippedContentIndex().pictures) {
        const BmpImage image = ReadBuiltPicture(p.number);
        EXPECT_EQ(image.width, p.width) << p.number;
        EXPECT_EQ(image.height, p.height) << p.number;
        EXPECT_EQ(image.height % p.frames, 0) << p.number;
        // Each look of a strip button differs from the others.
        const int frameHeight = p.height / p.frames;
        for (int a = 0; a < p.frames; ++a)
            for (int b = a + 1; b < p.frames; ++b) {
                int differing = 0;
                for (int y = 0; y < frameHeight; ++y)
                    for (int x = 0; x < image.width; ++x)
                        differing += image.At(x, a * frameHeight + y) != image.At(x, b * frameHeight + y);
                EXPECT_GT(differing, image.width * frameHeight / 10)
                    << p.number << " frames " << a << ", " << b;
            }
    }
}

TEST_F(GeneratedContent, PlainPicturesLoadAsDrawn)
{
    // A plain picture shows no see-through colour, and nothing in it is turned grey by the
    // loader's white replacement: the game shows exactly what was painted.
    const float tint[3] = {1, 1, 1};
    for (const IndexedPicture& p : ShippedContentIndex().pictures) {
        if (p.kind != "plain")
            continue;
        BitmapLoad asShown, asFiled;
        ASSERT_TRUE(LoadBmpTexture(false, 0, p.number, 0, 0, tint, false, asShown)) << p.number;
        ASSERT_TRUE(LoadBmpTexture(false, 0, p.number, 0, 0, tint, true, asFiled)) << p.number;
        ASSERT_TRUE(asShown.surface && asFiled.surface);
        EXPECT_EQ(asShown.surface->width, p.width);
        EXPECT_EQ(asShown.surface->height, p.height);
        EXPECT_EQ(asShown.surface->pixels, asFiled.surface->pixels) << p.number << " holds pure white";
    }
}

TEST_F(GeneratedContent, SeeThroughColoursOnlyWhereTheKindAllowsThem)
{
    for (const IndexedPicture& p : ShippedContentIndex().pictures) {
        const BmpImage image = ReadBuiltPicture(p.number);
        PixelBlock texels;
        BmpToTexels555(image, texels);
        const float tint[3] = {1, 1, 1};
        const bool magenta = ConvertTexels(texels, tint);
        if (p.kind != "texture" && p.kind != "magentakey") {
            EXPECT_FALSE(magenta) << p.number << " would show holes if used as a texture";
        }
    }
}

TEST_F(GeneratedContent, NoFlagClothIsALightSheet)
{
    // A victory flag seen from high up is its cloth laid flat: one that is mostly light texels
    // looks like a box whose picture failed to load. Cloths 440 to 450: the nations, the
    // neutral flag and the flag whose holder is hidden.
    for (uint32_t number = 440; number <= 450; ++number) {
        const BmpImage image = ReadBuiltPicture(number);
        ASSERT_GT(image.width * image.height, 0) << number;
        int light = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.At(x, y);
                if (Channel(rgb, 0) >= 200 && Channel(rgb, 8) >= 200 && Channel(rgb, 16) >= 200)
                    ++light;
            }
        EXPECT_LT(3 * light, 2 * image.width * image.height) << "flag cloth " << number;
    }
}

// The panel's weather picture is chosen by the weather alone, by day and by night alike: none of
// them shows a sun or a daylight-blue sky.
TEST_F(GeneratedContent, WeatherPicturesSayNoTimeOfDay)
{
    for (uint32_t number = 2440; number <= 2446; ++number) {
        const BmpImage image = ReadBuiltPicture(number);
        ASSERT_GT(image.width * image.height, 0) << number;
        int sunlit = 0;
        double skyBlue = 0, skyBlueExcess = 0;
        int skyPixels = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.At(x, y);
                const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
                if (r >= 200 && g >= 160 && r - b >= 60)
                    ++sunlit;
                if (y < image.height / 3) {
                    skyBlue += b;
                    skyBlueExcess += b - r;
                    ++skyPixels;
                }
            }
        EXPECT_EQ(sunlit, 0) << "picture " << number << " shows a sun";
        const bool daylight = skyBlue / skyPixels >= 150 && skyBlueExcess / skyPixels >= 50;
        EXPECT_FALSE(daylight) << "picture " << number << " has a daylight sky";
    }
}

// The weather pictures and the open-ground terrain picture are the same in summer and in winter,
// so they show no season's ground: no green of grass or summer hills (a pixel whose green stands
// above its red and well above its blue), which would read wrong over a battle in the snow.
TEST_F(GeneratedContent, PicturesOfEverySeasonShowNoGrass)
{
    for (uint32_t number : {2440u, 2441u, 2442u, 2443u, 2444u, 2445u, 2446u, 25100u}) {
        const BmpImage image = ReadBuiltPicture(number);
        ASSERT_GT(image.width * image.height, 0) << number;
        int green = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.At(x, y);
                const int r = Channel(rgb, 16), g = Channel(rgb, 8), b = Channel(rgb, 0);
                if (g >= r && g - b >= 20)
                    ++green;
            }
        EXPECT_LT(100 * green, image.width * image.height) << "picture " << number << " shows grass";
    }
}

// The emblem beside the orders is every side's alike, so it carries no nation's mark.
TEST(ContentRecipes, TheOrdersEmblemBearsNoNationsBadge)
{
    std::ifstream recipe(std::string(KESTRIN_GAME_DATA) + "/content/pictures/11152.txt");
    ASSERT_TRUE(recipe.good());
    const std::string text((std::istreambuf_iterator<char>(recipe)), std::istreambuf_iterator<char>());
    for (const char* badge : {"star-badge", "v-badge", "cross-badge"})
        EXPECT_EQ(text.find(badge), std::string::npos) << badge;
}

// Each order a vehicle is offered reads differently in its menu: two rows that look alike would
// leave the player guessing which is which.
TEST_F(GeneratedContent, AVehiclesOrderRowsAllDiffer)
{
    // The menu's row pictures of the vehicle's movement orders: 20, 21, 25, 26, 27, 28 and 29.
    const uint32_t rows[] = {1708, 1703, 1709, 1705, 1706, 1734, 1740};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const BmpImage a = ReadBuiltPicture(rows[i]);
        for (size_t j = i + 1; j < std::size(rows); ++j) {
            const BmpImage b = ReadBuiltPicture(rows[j]);
            EXPECT_FALSE(a.width == b.width && a.height == b.height && a.pixels == b.pixels)
                << "rows " << rows[i] << " and " << rows[j] << " look alike";
        }
    }
}

TEST_F(GeneratedContent, TilesJoinWithoutSeams)
{
    // Where a tile meets its own copy, the step across the join is no bigger than the steps
    // inside the tile.
    for (const IndexedPicture& p : ShippedContentIndex().pictures) {
        if (p.tiling == Tiling::None)
            continue;
        const BmpImage image = ReadBuiltPicture(p.number);
        for (bool columns : {true, false}) {
            if ((columns && p.tiling == Tiling::Down) || (!columns && p.tiling == Tiling::Across))
                continue;
            const int lines = columns ? image.width : image.height;
            double inside = 0;
            for (int i = 0; i + 1 < lines; ++i)
                inside = std::max(inside, LineDifference(image, i, image, i + 1, columns));
            EXPECT_LE(LineDifference(image, lines - 1, image, 0, columns), inside + 1.0) << p.number;
        }
    }
}

TEST_F(GeneratedContent, SkyPanelsOfASetMeetBothWaysRound)
{
    // The east, north-and-south and west panels of each sky meet at the corners in either order,
    // so every edge column of the three is alike.
    for (uint32_t set : {1400u, 1406u, 1412u})
        for (uint32_t look = 0; look < 6; ++look) {
            const uint32_t first = set + look;
            const BmpImage reference = ReadBuiltPicture(first);
            for (uint32_t panel : {first, first + 20, first + 40}) {
                const BmpImage image = ReadBuiltPicture(panel);
                ASSERT_EQ(image.height, reference.height) << panel;
                for (int column : {0, image.width - 1})
                    EXPECT_LE(LineDifference(image, column, reference, 0, true), 1.0)
                        << panel << " column " << column;
            }
        }
}

TEST_F(GeneratedContent, FrameCornersMeetTheirEdges)
{
    // Frame tiles laid round a pane: each corner against the edges beside it.
    const struct {
        uint32_t first, second;
        bool sideBySide; // first left of second; otherwise first above second
    } joins[] = {
        {2607, 2600, true},  {2600, 2604, true},  {2606, 2602, true},  {2602, 2605, true},
        {2607, 2603, false}, {2603, 2606, false}, {2604, 2601, false}, {2601, 2605, false},
    };
    for (const auto& j : joins) {
        const BmpImage a = ReadBuiltPicture(j.first), b = ReadBuiltPicture(j.second);
        const int last = j.sideBySide ? a.width - 1 : a.height - 1;
        EXPECT_LE(LineDifference(a, last, b, 0, j.sideBySide), 12.0) << j.first << " and " << j.second;
    }
}

TEST_F(GeneratedContent, TheOrdersMenuEndsInARimNotARow)
{
    // The orders menu stands on the control panel's top edge when it reaches that low. Its
    // bottom edge must read as the column's end, lit as the header is, and not as the top of one
    // more row running on under the panel: its face stands clearly brighter than a row's, and its
    // top line is the header's lit rim.
    auto face = [](const BmpImage& image, int top, int bottom) {
        double sum = 0;
        int count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 2; x < image.width - 2; ++x, ++count)
                for (int shift : {0, 8, 16})
                    sum += Channel(image.At(x, y), shift);
        return sum / (3.0 * count);
    };
    const BmpImage header = ReadBuiltPicture(1680), bottom = ReadBuiltPicture(1687);
    ASSERT_EQ(bottom.height, 7);
    for (uint32_t row : {1704u, 1708u, 1717u}) {
        const BmpImage image = ReadBuiltPicture(row);
        EXPECT_GT(face(bottom, 1, 4), face(image, 2, 17) + 20.0) << "row " << row;
    }
    EXPECT_LE(LineDifference(bottom, 0, header, 1, false), 12.0);
}

TEST_F(GeneratedContent, EverySoundPassesTheGamesReader)
{
    for (const IndexedSound& s : ShippedContentIndex().sounds) {
        const Samples samples = ReadSound(s);
        ASSERT_FALSE(samples.values.empty()) << s.number;
        const double ms = samples.Frames() * 1000.0 / kSoundRate;
        EXPECT_GE(ms, s.minMs - 1) << s.number;
        EXPECT_LE(ms, s.maxMs + 1) << s.number;
        // Sounds played whole from the cache fit in a channel's buffer uncut.
        if (!s.loop) {
            EXPECT_LT(samples.values.size() * 2, kMaxSoundBytes) << s.number;
        }
        int peak = 0;
        for (int16_t v : samples.values)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 8000) << s.number << " is too quiet";
        EXPECT_LT(peak, 32767) << s.number << " clips";
    }
}

TEST_F(GeneratedContent, SoundsEndWithoutAClick)
{
    // A one-shot sound dies away to silence; a looping one runs on from its last sample into
    // its first as smoothly as from any sample to the next.
    for (const IndexedSound& s : ShippedContentIndex().sounds) {
        const Samples samples = ReadSound(s);
        const size_t frames = samples.Frames();
        ASSERT_GT(frames, 100u);
        for (int c = 0; c < samples.channels; ++c) {
            if (!s.loop) {
                EXPECT_LT(std::abs(samples.At(frames - 1, c)), 300) << s.number;
                continue;
            }
            int biggestStep = 0;
            for (size_t f = 0; f + 1 < frames; ++f)
                biggestStep = std::max(biggestStep, std::abs(samples.At(f + 1, c) - samples.At(f, c)));
            EXPECT_LE(std::abs(samples.At(0, c) - samples.At(frames - 1, c)), biggestStep) << s.number;
        }
    }
}

TEST_F(GeneratedContent, TheSameRecipesGiveTheSameBytes)
{
    // A file made again from its recipe into a fresh folder equals the one the build made. What
    // breaks repeatability (an unset value, an order taken from addresses or the clock) sits in
    // the generator's shared code, so every seventh recipe of each kind shows it; remaking all
    // fifteen hundred under the sanitizers cost most of the test run.
    constexpr size_t kEvery = 7;
    TempDir dir;
    for (const char* what : {"picture", "sound"}) {
        const bool picture = std::string(what) == "picture";
        const size_t count =
            picture ? ShippedContentIndex().pictures.size() : ShippedContentIndex().sounds.size();
        for (size_t i = 0; i < count; i += kEvery) {
            const uint32_t number =
                picture ? ShippedContentIndex().pictures[i].number : ShippedContentIndex().sounds[i].number;
            const std::string recipe =
                std::string(KESTRIN_CONTENT_ROOT) + "/" + what + "s/" + std::to_string(number) + ".txt";
            const std::string command =
                std::string("\"") + KESTRIN_CONTENTGEN + "\" " + what + " " + std::to_string(number) + " \"" +
                recipe + "\" \"" + dir.Path().string() + "\" --root \"" + KESTRIN_CONTENT_ROOT +
                "\" --fonts \"" + KESTRIN_FONT_FOLDER + "\" --index \"" + KESTRIN_CONTENT_INDEX + "\"";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const std::string relative = picture ? PicturePath(number) : SoundPath(number);
            EXPECT_EQ(ReadWholeFile((dir.Path() / relative).string()),
                      ReadWholeFile((fs::path(KESTRIN_PROGRAM_DIR) / relative).string()))
                << relative;
        }
    }
}
