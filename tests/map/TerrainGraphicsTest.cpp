#include <gtest/gtest.h>

#include "map/MapStructure.h"
#include "map/SceneFixture.h"

namespace {

class TerrainGraphicsTest : public SceneFixture {
  protected:
    CellRecord Cell(int code, int shape, int layer = 0)
    {
        CellRecord cell{};
        if (layer == 0) {
            cell.terrainCode = code;
            cell.baseShape = static_cast<int16_t>(shape);
        } else {
            cell.secondCode = code;
            cell.featureShape = static_cast<int16_t>(shape);
        }
        return cell;
    }
    // Fills the map with code 1 on the given share of its cells and loads the graphics.
    void CodeOneShare(int cells)
    {
        int n = 0;
        for (int x = 0; x < map().Width(); ++x)
            for (int y = 0; y < map().Height(); ++y)
                map().Cell(x, y).terrainCode = n++ < cells ? 1 : 0;
        map().LoadGraphics();
    }
};

TEST_F(TerrainGraphicsTest, DetailLevelByScreenWidth)
{
    const struct {
        int width, level;
    } rows[] = {{640, 0}, {699, 0}, {700, 1}, {800, 1}, {899, 1}, {900, 2}, {1024, 2}};
    for (const auto& row : rows)
        EXPECT_EQ(Battlefield::DetailLevelForWidth(row.width), row.level) << row.width;
    // A map takes the level when it is loaded, before any of its graphics.
    UseMap(8, 8, [](int, int) { return 10.0f; });
    EXPECT_EQ(map().TerrainDetailLevel(),
              Battlefield::DetailLevelForWidth(static_cast<int>(app().ScreenWidth())));
    map().LoadGraphics();
    EXPECT_EQ(map().TerrainDetailLevel(),
              Battlefield::DetailLevelForWidth(static_cast<int>(app().ScreenWidth())));
}

TEST_F(TerrainGraphicsTest, AUnitIconIsLoadedOnce)
{
    PictureResource* first = map().UnitIconPicture(3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(map().UnitIconPicture(3), first);
    EXPECT_NE(map().UnitIconPicture(4), first);
    EXPECT_EQ(map().UnitIconPicture(-1), nullptr);
    EXPECT_EQ(map().UnitIconPicture(Battlefield::kUnitPictureSlots), nullptr);
}

TEST_F(TerrainGraphicsTest, TheMapsGraphicsBringTheSoldiersPictures)
{
    // The men's small arms, faces and shadow come with the map's graphics and go with them.
    map().LoadGraphics();
    for (uint32_t n = 0; n <= 6; ++n)
        EXPECT_NE(map().WeaponTexture(n), nullptr) << "small-arm picture " << n;
    EXPECT_NE(map().FaceTexture(0), nullptr);
    EXPECT_NE(map().ShadowTexture(), nullptr);
    map().FreeGraphics();
    EXPECT_EQ(map().WeaponTexture(0), nullptr);
}

TEST_F(TerrainGraphicsTest, TileNumbersByCodeSeasonAndGround)
{
    const struct {
        int code, shape, layer, season, condition;
        bool mostlyOne;
        int tile, second;
    } rows[] = {
        {20, 3, 0, 2, 0, false, 134 + 3, 0},  {20, 3, 0, 2, 5, false, 134 + 3, 0},
        {20, 3, 0, 1, 0, false, 85 + 3, 0},   {20, 3, 0, 3, 0, false, 91 + 3, 0},
        {20, 3, 0, 1, 0, true, 91 + 3, 0},    {20, 3, 0, 2, 6, false, 53 + 3, 197},
        {21, 2, 0, 2, 1, false, 122 + 2, 0},  {22, 0, 0, 0, 1, true, 53, 0},
        {13, 5, 1, 1, 0, false, 0 + 5, 0},    {13, 5, 1, 1, 6, false, 13 + 5, 217},
        {14, 12, 1, 1, 0, false, 25, 0},      {15, 12, 1, 0, 0, false, 71, 0},
        {17, 2, 0, 1, 7, false, 19, 217},     {17, 0, 0, 1, 7, false, 13, 217},
        {17, 2, 0, 1, 0, false, 74 + 2, 0},   {23, 0, 0, 1, 0, false, 34, 0},
        {23, 0, 0, 2, 0, false, 97, 0},       {24, 1, 0, 2, 0, false, 128 + 1, 0},
        {24, 1, 0, 3, 0, false, 116 + 1, 0},  {24, 1, 0, 3, 6, false, 79 + 1, 300},
        {4, 2, 0, 0, 6, false, 103 + 2, 250}, {19, 0, 0, 0, 0, false, 28, 0},
        {25, 6, 0, 0, 0, false, 46, 0},       {26, 0, 0, 0, 0, false, 72, 0},
        {38, 0, 0, 0, 0, false, 73, 0},       {1, 0, 0, 0, 0, false, -1, 0},
        {12, 0, 0, 0, 0, false, -1, 0},
    };
    for (const auto& row : rows) {
        battle().season = row.season;
        battle().SetGroundCondition(row.condition);
        CodeOneShare(row.mostlyOne ? map().Width() * map().Height() / 2 : 0);
        ASSERT_EQ(map().MostlyCodeOne(), row.mostlyOne);
        int32_t second = -5;
        EXPECT_EQ(map().TileTextureOf(Cell(row.code, row.shape, row.layer), row.layer, &second), row.tile)
            << "code " << row.code << " season " << row.season << " ground " << row.condition;
        EXPECT_EQ(second, row.second) << "code " << row.code << " ground " << row.condition;
    }
}

// Water freezes in the cold (setting B 4 or more), whatever the ground; the ice takes the snow
// texture over it only where snow lies (ground conditions 6 to 8).
TEST_F(TerrainGraphicsTest, WaterFreezesByTheColdAndTakesSnowByTheGround)
{
    const struct {
        int code, shape, cold, ground;
        int tile, second;
    } rows[] = {
        {37, 4, 4, 0, 41, 173}, {40, 0, 5, 7, 41, 179}, {37, 0, 4, 8, 41, 179}, {40, 0, 4, 5, 41, 173},
        {40, 0, 3, 7, -1, 0},   {37, 0, 0, 4, -1, 0},   {40, 0, 1, 8, -1, 0},
    };
    battle().season = 1;
    for (const auto& row : rows) {
        battle().settingB = row.cold;
        battle().SetGroundCondition(row.ground);
        int32_t second = -5;
        EXPECT_EQ(map().TileTextureOf(Cell(row.code, row.shape), 0, &second), row.tile)
            << "code " << row.code << " setting B " << row.cold << " ground " << row.ground;
        EXPECT_EQ(second, row.second)
            << "code " << row.code << " setting B " << row.cold << " ground " << row.ground;
    }
}

TEST_F(TerrainGraphicsTest, MostlyCodeOneNeedsHalfTheCells)
{
    const int half = map().Width() * map().Height() / 2;
    CodeOneShare(half - 1);
    EXPECT_FALSE(map().MostlyCodeOne());
    CodeOneShare(half);
    EXPECT_TRUE(map().MostlyCodeOne());
}

// The ground beyond the map's edges is picture 1580 in winter (season 3) and on a map whose
// alternative looks are on (at least half its cells of code 1) in any season; else 1560.
TEST_F(TerrainGraphicsTest, TheDistantGroundTakesItsWinterLookInWinterOrOnAMapMostlyOfCodeOne)
{
    const int half = map().Width() * map().Height() / 2;
    const struct {
        int season, codeOneCells, picture;
    } rows[] = {
        {1, 0, 1560}, {2, half - 1, 1560}, {3, 0, 1580}, {0, half, 1580}, {1, half, 1580}, {2, half, 1580},
    };
    for (const auto& row : rows) {
        battle().season = row.season;
        CodeOneShare(row.codeOneCells);
        ASSERT_NE(map().DistantGroundTexture(), nullptr);
        EXPECT_EQ(static_cast<int>(map().DistantGroundTexture()->Number()), row.picture)
            << "season " << row.season << ", " << row.codeOneCells << " cells of code 1";
    }
}

TEST_F(TerrainGraphicsTest, DecorationNumbers)
{
    const struct {
        int kind, variant, season, condition;
        bool mostlyOne;
        int number;
    } rows[] = {
        {0, 1, 1, 0, true, 2101},  {0, 1, 1, 0, false, 2301}, {0, 2, 3, 0, true, 2302},
        {3, 0, 3, 0, true, 2330},  {2, 0, 3, 0, true, 2120},  {2, 3, 1, 7, true, 2523},
        {1, 0, 1, 7, true, -1},    {4, 0, 1, 6, true, -1},    {5, 0, 1, 0, true, 2150},
        {5, 1, 1, 0, false, 2251}, {5, 2, 1, 0, false, 2152}, {9, 1, 1, 0, true, 2131},
        {10, 2, 1, 0, true, 2102}, {11, 0, 1, 8, true, 2520}, {12, 0, 1, 0, true, -1},
        {6, 0, 1, 6, false, 2560},
    };
    for (const auto& row : rows) {
        battle().season = row.season;
        battle().SetGroundCondition(row.condition);
        CodeOneShare(row.mostlyOne ? map().Width() * map().Height() : 0);
        EXPECT_EQ(map().DecorationPictureNumber(row.kind, row.variant), row.number)
            << "kind " << row.kind << " variant " << row.variant << " season " << row.season;
        if (row.number < 0) {
            EXPECT_EQ(map().LoadDecorationTexture(row.kind, row.variant), nullptr);
        }
    }
}

TEST_F(TerrainGraphicsTest, RoadsDarkenOnWetGroundInACopy)
{
    for (int x = 0; x < map().Width(); ++x)
        for (int y = 0; y < map().Height(); ++y)
            map().Cell(x, y).terrainCode = 0;
    map().Cell(3, 3).secondCode = 14;
    map().Cell(3, 3).featureShape = 0;
    battle().SetGroundCondition(1);
    map().LoadGraphics();
    const platform::Texture* dry = map().TileTexture(13)->GetTexture();
    ASSERT_NE(dry, nullptr);
    std::vector<uint16_t> dryTexels(dry->Texels(), dry->Texels() + dry->Width() * dry->Height());
    battle().SetGroundCondition(4);
    map().LoadGraphics();
    const platform::Texture* wet = map().TileTexture(13)->GetTexture();
    ASSERT_NE(wet, nullptr);
    // 0.7 of each channel, the see-through texels kept.
    int checked = 0;
    for (size_t i = 0; i < dryTexels.size(); ++i) {
        const uint16_t a = dryTexels[i], b = wet->Texels()[i];
        EXPECT_EQ(a & 0x8000, b & 0x8000);
        EXPECT_EQ(static_cast<int>(((a >> 10) & 31) * 0.7f), (b >> 10) & 31);
        checked += (a & 0x8000) != 0;
    }
    EXPECT_GT(checked, 0);
    // The shared picture is untouched: a fresh load still has the dry texels.
    PictureResource fresh;
    ASSERT_TRUE(fresh.Load(2, 3013, 0, 0));
    EXPECT_EQ(fresh.GetTexture()->Texels()[0], dryTexels[0]);
    // Other grounds and other kinds are left alone.
    battle().SetGroundCondition(6);
    PictureResource* picture = nullptr;
    EXPECT_FALSE(map().TintForSeason(picture, 14));
    battle().SetGroundCondition(3);
    EXPECT_FALSE(map().TintForSeason(picture, 14)) << "no picture";
}

} // namespace

// The ground's small decorations are scattered once for a map: loading its graphics again (as a
// hot-seat hand-over does) keeps every cell's scatter, also after a building fell in play and the
// rubble it left was scattered afresh.
TEST_F(TerrainGraphicsTest, TheGroundIsScatteredOncePerMap)
{
    UseMap(12, 12, [](int, int) { return 10.0f; });
    auto* building = new MapStructure(&map());
    const float cell[4][2] = {{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    building->Init(45, 10.0f, 0, cell, false);
    building->StampFootprint();
    map().Structures()->Append(building);
    map().LoadGraphics();
    // Each cell's filled slots: kind and variant, place, heading and size.
    const auto scatter = [this] {
        std::vector<std::vector<uint8_t>> cells;
        for (int x = 0; x < map().Width(); ++x) {
            for (int y = 0; y < map().Height(); ++y) {
                std::vector<uint8_t>& slots = cells.emplace_back();
                for (int k = 0; k < kDecorationSlotCount; ++k) {
                    const DecorationSlot s = map().DecorationSlotAt(x, y, k);
                    if (s.IsEmpty())
                        break;
                    slots.insert(slots.end(), {s.kindAndVariant, s.xOffset, s.yOffset, s.heading, s.size});
                }
            }
        }
        return cells;
    };

    building->Collapse(true);
    map().HitStructureAt(50.0f, 50.0f, 0);
    const auto before = scatter();
    int filled = 0;
    for (const auto& slots : before)
        filled += slots.empty() ? 0 : 1;
    ASSERT_GT(filled, 0);

    map().FreeGraphics();
    map().LoadGraphics();
    const auto after = scatter();
    int moved = 0;
    for (size_t c = 0; c < before.size(); ++c)
        moved += before[c] != after[c] ? 1 : 0;
    EXPECT_EQ(moved, 0) << "of " << before.size() << " cells";
}
