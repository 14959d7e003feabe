#include <gtest/gtest.h>

#include "battle/Operation.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "MapFixture.h"
#include "MapStreamFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/GroundMark.h"
#include "map/MapMark.h"
#include "map/MapSeed.h"
#include "map/MapStructure.h"
#include "map/NamedPoint.h"
#include "map/TreeItem.h"

namespace {

constexpr uint32_t kSeed = 4306;

GroundMark* NewMark(int kind, float x, float y, float radius, float angle, float depth)
{
    auto* mark = new GroundMark;
    mark->kind = kind;
    mark->x = x;
    mark->y = y;
    mark->radius = radius;
    mark->angle = angle;
    mark->depth = depth;
    return mark;
}

// A 6 x 5 map with buildings, a bridge, a wall, woods, water, marks, clouds and a named point.
std::unique_ptr<Battlefield> RichMap()
{
    CellSource source;
    source.elevation = [](int x, int y) { return x == 5 && y == 2 ? 12.5f : 10.0f; };
    source.code = [](int x, int y) {
        static const int kCodes[5][6] = {
            {153, 0, 0, 20, 0, 0},    {0, 121, 0, 37, 90, 0}, {0, 0, 0, 0, 0, 22},
            {0, 144, 144, 0, 130, 0}, {5, 0, 0, 0, 0, 0},
        };
        return kCodes[y][x];
    };
    source.second = [](int x, int y) { return x == 5 && y == 4 ? 63 : 0; };
    SeedRandom(kSeed);
    auto map = BuildMap(6, 5, source);
    map->SetCamera(kAlliedSide, 120.0f, 33.0f, 1.5f, 3);
    map->SetCamera(kAxisSide, 15.0f, 90.0f, 0.25f, 5);
    map->CellEffectLevel(0, 2) = 3;
    map->CellEffectLevel(2, 2) = 7;
    map->Cell(2, 2).flags = static_cast<uint8_t>((map->Cell(2, 2).flags & 7) | (6 << kCellZoneShift));

    MapStructure* house = map->FindStructureAtCell(1, 1);
    house->damage = 100.0f;
    MapStructure* shed = map->FindStructureAtCell(4, 1);
    shed->damage = 150.0f;
    shed->Collapse(true);

    auto* hidden = NewMark(2, 50.5f, 90.25f, 1.5f, 20.0f, 0.02f);
    hidden->discoverable = 1;
    hidden->ownerSide = kAxisByte;
    map->GroundMarks()->Append(hidden);
    map->GroundMarks()->Append(NewMark(3, 110.0f, 30.0f, 2.5f, 90.0f, 0.0f));
    map->SecondGroundMarks()->Append(NewMark(1, 70.0f, 50.0f, 0.4f, 300.0f, 0.01f));

    auto* cloud = new MapMark;
    cloud->x = 60.0f;
    cloud->y = 61.5f;
    cloud->startStep = 4800;
    cloud->lifetime = 400;
    cloud->radius = 12.5f;
    cloud->kind = 2;
    cloud->spread = 0.75f;
    map->SmokeClouds()->Append(cloud);

    auto* point = new NamedPoint;
    point->first = 7;
    point->second = 9;
    point->name.AssignCString("Mill crossing");
    map->NamedPoints()->Append(point);
    return map;
}

std::unique_ptr<Battlefield> Reload(const Bytes& bytes)
{
    SeedRandom(kSeed);
    return MapFromBytes(bytes);
}

size_t CellBytesAt(int width, int height)
{
    return 34 + static_cast<size_t>(width) * height;
}

} // namespace

TEST(MapStream, RichMapWritesReadsAndWritesAlike)
{
    auto map = RichMap();
    const Bytes first = WrittenBytes(*map);
    ASSERT_FALSE(first.empty());
    auto back = Reload(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 6);
    EXPECT_EQ(back->Height(), 5);
    EXPECT_EQ(back->Structures()->Count(), map->Structures()->Count());
    EXPECT_EQ(back->GroundMarks()->Count(), 2);
    EXPECT_EQ(back->SecondGroundMarks()->Count(), 1);
    EXPECT_EQ(back->SmokeClouds()->Count(), 1);
    ASSERT_EQ(back->NamedPoints()->Count(), 1);
    EXPECT_STREQ(static_cast<NamedPoint*>(back->NamedPoints()->GetAt(0))->name.CString(), "Mill crossing");
    EXPECT_EQ(back->FindStructureAtCell(1, 1)->damage, 100.0f);
    EXPECT_TRUE(back->FindStructureAtCell(4, 1)->destroyed);
    EXPECT_EQ(back->TerrainAt(90.0f, 30.0f), 26);
    EXPECT_EQ(back->CellEffectLevel(2, 2), 7);
    EXPECT_EQ(back->Cell(2, 2).flags >> kCellZoneShift, 6);
    EXPECT_EQ(back->ViewLevel(kAlliedSide), 3);

    const Bytes second = WrittenBytes(*back);
    EXPECT_EQ(second, first);
    auto again = Reload(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WrittenBytes(*again), second);
}

// Each side keeps its own camera start, the Allies' written first: x and y in thirds of a metre,
// the heading in fiftieths of a radian, then the view level.
TEST(MapStream, CameraStartsAreStoredAlliesFirstAndReadBackToTheirOwnSide)
{
    auto map = RichMap(); // Allies 120, 33, 1.5, level 3; Axis 15, 90, 0.25, level 5
    const Bytes bytes = WrittenBytes(*map);
    ASSERT_GE(bytes.size(), 18u);
    const auto word = [&bytes](size_t at) { return (bytes[at] << 8) | bytes[at + 1]; };
    struct Start {
        size_t offset;
        int x, y, angle, level;
    };
    for (const Start& c : {Start{4, 360, 99, 75, 3}, Start{11, 45, 270, 13, 5}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(word(c.offset), c.x);
        EXPECT_EQ(word(c.offset + 2), c.y);
        EXPECT_EQ(word(c.offset + 4), c.angle);
        EXPECT_EQ(bytes[c.offset + 6], c.level);
    }
    auto back = Reload(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->CameraX(kAlliedSide), 120.0f);
    EXPECT_FLOAT_EQ(back->CameraY(kAlliedSide), 33.0f);
    EXPECT_FLOAT_EQ(back->CameraHeading(kAlliedSide), 1.5f);
    EXPECT_EQ(back->ViewLevel(kAlliedSide), 3);
    EXPECT_FLOAT_EQ(back->CameraX(kAxisSide), 15.0f);
    EXPECT_FLOAT_EQ(back->CameraY(kAxisSide), 90.0f);
    EXPECT_FLOAT_EQ(back->CameraHeading(kAxisSide), 0.26f);
    EXPECT_EQ(back->ViewLevel(kAxisSide), 5);
}

TEST(MapStream, NoStreamGivesTheDefaultMap)
{
    Battlefield map;
    ASSERT_TRUE(map.Load(nullptr));
    EXPECT_EQ(map.Width(), 40);
    EXPECT_EQ(map.WidthMetres(), 800.0f);
    EXPECT_EQ(map.Elevation(7, 7), 15.0f);
    EXPECT_EQ(map.Structures()->Count(), 0);
}

TEST(MapStream, ElevationBytesRoundTowardTheirWholeUnits)
{
    CellSource source;
    const float step = Battlefield::kDefaultHeightUnit * 3.0f;
    source.elevation = [step](int x, int) { return (x == 0 ? -1.05f : 2.95f) * step; };
    auto map = BuildMap(2, 1, source);
    const Bytes bytes = WrittenBytes(*map);
    const size_t cells = CellBytesAt(2, 1);
    ASSERT_GT(bytes.size(), cells + 6);
    // Stream order starts at the last column.
    EXPECT_EQ(bytes[cells], 3);
    EXPECT_EQ(static_cast<int8_t>(bytes[cells + 3]), -1);
}

TEST(MapStream, OddCellCountPutsTheLastZoneInTheHighHalf)
{
    auto map = BuildMap(3, 3, CellSource{});
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            map->Cell(x, y).flags = static_cast<uint8_t>(((x * 3 + y) % 16) << kCellZoneShift);
    const Bytes bytes = WrittenBytes(*map);
    const size_t zones = CellBytesAt(3, 3) + 27;
    // Cells in stream order: (2,2), (2,1), (2,0), (1,2) ... (0,0), whose zones are 8, 7 ... 0.
    const Bytes expected = {0x87, 0x65, 0x43, 0x21, 0x00};
    EXPECT_EQ(Bytes(bytes.begin() + zones, bytes.begin() + zones + 5), expected);
    auto back = MapFromBytes(bytes);
    ASSERT_NE(back, nullptr);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(back->Cell(x, y).flags >> kCellZoneShift, (x * 3 + y) % 16);
}

TEST(MapStream, FrozenWaterIsStoredAsWaterAndFreezesAgainOnHeavyGround)
{
    CellSource source;
    source.code = [](int x, int) { return x == 1 ? 40 : 0; };
    auto map = BuildMap(2, 2, source);
    const Bytes bytes = WrittenBytes(*map);
    EXPECT_EQ(bytes[CellBytesAt(2, 2) + 1], 37);
    auto thawed = MapFromBytes(bytes);
    ASSERT_NE(thawed, nullptr);
    EXPECT_EQ(thawed->Cell(1, 0).storedTerrainCode, 37);

    Battle battle;
    battle.settingB = 4;
    gBattle = &battle;
    auto frozen = MapFromBytes(bytes);
    gBattle = nullptr;
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->Cell(1, 0).storedTerrainCode, 40);
}

// A marsh and the banks and the water of a river, read under frozen ground, are ice; saved, the
// ice is kept as water, which freezes again on reading under that ground. However often the game
// is saved and read back, every cell is what it was when it was first read: nothing thaws into
// open water, and the marsh does not become a lake.
TEST(MapStream, AFrozenMapSavedAndReadBackTwiceKeepsEveryCell)
{
    CellSource source;
    source.elevation = [](int x, int y) { return 10.0f + 1.5f * static_cast<float>((x + 2 * y) % 3); };
    source.code = [](int x, int y) {
        static const int kCodes[3][4] = {{19, 37, 63, 0}, {64, 65, 66, 20}, {19, 0, 37, 5}};
        return kCodes[y][x];
    };
    source.second = [](int x, int y) { return x == 3 && y == 0 ? 114 : 0; };
    SeedRandom(kSeed);
    auto scenarioMap = BuildMap(4, 3, source);
    const Bytes scenarioBytes = WrittenBytes(*scenarioMap);

    Battle battle;
    battle.settingB = 4;
    gBattle = &battle;
    auto first = Reload(scenarioBytes);
    ASSERT_NE(first, nullptr);
    const Bytes firstSave = WrittenBytes(*first);
    auto second = Reload(firstSave);
    ASSERT_NE(second, nullptr);
    const Bytes secondSave = WrittenBytes(*second);
    auto third = Reload(secondSave);
    gBattle = nullptr;
    ASSERT_NE(third, nullptr);

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
            const int code = source.code(x, y);
            const bool water = code == 19 || code == 37 || (code >= 63 && code <= 66);
            EXPECT_EQ(first->Cell(x, y).storedTerrainCode, water ? 40 : code);
            for (Battlefield* back : {second.get(), third.get()}) {
                EXPECT_EQ(back->Cell(x, y).storedTerrainCode, first->Cell(x, y).storedTerrainCode);
                EXPECT_EQ(back->Cell(x, y).storedSecondCode, first->Cell(x, y).storedSecondCode);
                EXPECT_EQ(back->Elevation(x, y), first->Elevation(x, y));
                EXPECT_EQ(back->Cell(x, y).flags, first->Cell(x, y).flags);
                // The ground every 2 m of the cell, as units and sight find it.
                for (float fx = 1.0f; fx < 20.0f; fx += 2.0f)
                    for (float fy = 1.0f; fy < 20.0f; fy += 2.0f)
                        EXPECT_EQ(back->TerrainAt(20.0f * x + fx, 20.0f * y + fy),
                                  first->TerrainAt(20.0f * x + fx, 20.0f * y + fy));
            }
        }
    }
    EXPECT_EQ(secondSave, firstSave);
}

TEST(MapStream, ReaderDropsMarksOffTheMapOrOnUnsuitableGround)
{
    auto map = RichMap();
    // Cell (0, 4) holds code 5; x = width lies off the map.
    map->GroundMarks()->Append(NewMark(2, 10.0f, 90.0f, 1.0f, 0.0f, 0.0f));
    map->SecondGroundMarks()->Append(NewMark(1, 120.0f, 10.0f, 1.0f, 0.0f, 0.0f));
    map->SecondGroundMarks()->Append(NewMark(1, 10.0f, 50.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(map->TerrainAt(10.0f, 90.0f), 5);
    auto back = Reload(WrittenBytes(*map));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GroundMarks()->Count(), 2);
    EXPECT_EQ(back->SecondGroundMarks()->Count(), 2);
}

TEST(MapStream, ReaderDropsSmokeCloudsNoBattleCouldHaveLaid)
{
    auto map = RichMap();
    const auto cloud = [&map](float x, float radius, float spread, int32_t start, int32_t life) {
        auto* made = new MapMark;
        made->x = x;
        made->y = 40.0f;
        made->radius = radius;
        made->spread = spread;
        made->startStep = start;
        made->lifetime = life;
        made->kind = 0;
        map->SmokeClouds()->Append(made);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    cloud(nan, 10.0f, 1.0f, 100, 400);
    cloud(50.0f, inf, 1.0f, 100, 400);
    cloud(50.0f, 10.0f, nan, 100, 400);
    cloud(50.0f, 10.0f, 1.0f, std::numeric_limits<int32_t>::max(), 400);
    cloud(50.0f, 10.0f, 1.0f, 100, std::numeric_limits<int32_t>::max());
    cloud(50.0f, 10.0f, 1.0f, std::numeric_limits<int32_t>::min(), 400);
    // Off the map and at the very start of a battle is still a cloud a battle lays.
    cloud(-30.0f, 10.0f, 1.0f, -1, 400);
    auto back = Reload(WrittenBytes(*map));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->SmokeClouds()->Count(), 2);
    EXPECT_EQ(static_cast<const MapMark*>(back->SmokeClouds()->GetAt(0))->startStep, 4800);
    EXPECT_FLOAT_EQ(static_cast<const MapMark*>(back->SmokeClouds()->GetAt(1))->x, -30.0f);
}

TEST(MapStream, TurnStartFlagWritesTheTurnStartOnce)
{
    auto map = RichMap();
    map->SaveTurnStartState();
    const Bytes start = WrittenBytes(*map);
    map->CellEffectLevel(0, 0) = 5;
    map->GroundMarks()->RemoveAll(true);
    const Bytes now = WrittenBytes(*map);
    ASSERT_NE(now, start);
    map->SetLoadedFlag();
    EXPECT_EQ(WrittenBytes(*map), start);
    EXPECT_FALSE(map->TurnStartFlag());
    EXPECT_EQ(WrittenBytes(*map), now);
}

TEST(MapStream, ReaderAcceptsTrailingItemBytesAndRecordsWithoutAStructure)
{
    auto map = BuildMap(2, 2, CellSource{});
    Bytes bytes = WrittenBytes(*map);
    // Replace the empty structure list (1 + 4 bytes) by one with two records: one for a cell
    // without a structure, one damaged record carrying three further bytes.
    const size_t lists = CellBytesAt(2, 2) + 12 + 2;
    StreamBuilder items;
    items.U8(1).U32(2);
    items.U16(1).U16(1).U16(40).U8(4).U8(0).Zeros(19).U8(0);
    items.U16(0).U16(0).U16(0).U8(0).U8(15).Zeros(19).U8(3).U8(1).U8(2).U8(3);
    bytes.erase(bytes.begin() + lists, bytes.begin() + lists + 5);
    bytes.insert(bytes.begin() + lists, items.bytes.begin(), items.bytes.end());
    auto back = MapFromBytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Structures()->Count(), 0);
    EXPECT_EQ(back->SmokeClouds()->Count(), 0);
}

TEST(MapStream, TruncatedStreamsFailAndLeaveNoMap)
{
    auto map = RichMap();
    const Bytes bytes = WrittenBytes(*map);
    for (size_t length = 0; length < bytes.size(); ++length) {
        bool failed = false;
        auto back = MapFromBytes(Bytes(bytes.begin(), bytes.begin() + length), &failed);
        EXPECT_EQ(back, nullptr) << length;
        EXPECT_TRUE(failed) << length;
    }
}

TEST(MapStream, OversizedAndInconsistentHeadsAreRefused)
{
    const Bytes valid = WrittenBytes(*BuildMap(2, 2, CellSource{}));
    auto patched = [&](size_t at, std::initializer_list<unsigned> values) {
        Bytes bytes = valid;
        size_t k = at;
        for (unsigned v : values)
            bytes[k++] = static_cast<unsigned char>(v);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"width 531", patched(0, {0x02, 0x13})},
        {"width 0", patched(0, {0, 0})},
        {"negative height", patched(2, {0xFF, 0xFE})},
        {"zero height unit", patched(18, {0, 0})},
        {"grid of another size", patched(20, {0, 0, 0, 6})},
        {"grid of wider elements", patched(24, {0, 2})},
        {"grid of another shape", patched(26, {0, 0, 0, 1})},
        {"huge structure count", patched(CellBytesAt(2, 2) + 14 + 1, {0x7F, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        bool failed = false;
        EXPECT_EQ(MapFromBytes(c.bytes, &failed), nullptr) << c.what;
        EXPECT_TRUE(failed) << c.what;
    }
    EXPECT_NE(MapFromBytes(valid), nullptr);
}

TEST(MapStream, RandomStreamsNeverCrash)
{
    const Bytes valid = WrittenBytes(*RichMap());
    RandomStream noise(77);
    for (int round = 0; round < 60; ++round) {
        Bytes bytes = valid;
        const int flips = 1 + noise.Int(8);
        for (int k = 0; k < flips; ++k)
            bytes[static_cast<size_t>(noise.Int(static_cast<int32_t>(bytes.size())))] =
                static_cast<unsigned char>(noise.Int(256));
        auto map = MapFromBytes(bytes);
        if (map) {
            EXPECT_FALSE(WrittenBytes(*map).empty());
        }
    }
    for (int round = 0; round < 20; ++round) {
        Bytes bytes(static_cast<size_t>(noise.Int(300)));
        for (auto& b : bytes)
            b = static_cast<unsigned char>(noise.Int(256));
        MapFromBytes(bytes);
    }
}

TEST(MapStream, FailedLoadLeavesAnEmptyMap)
{
    Bytes bytes = WrittenBytes(*RichMap());
    bytes.resize(bytes.size() - 1);
    TempDir dir;
    WriteWholeFile(dir.File("short.bin"), bytes);
    FileStream in;
    ASSERT_TRUE(in.OpenPath(dir.File("short.bin").c_str(), false, 0));
    Battlefield map;
    EXPECT_FALSE(map.Load(&in));
    EXPECT_EQ(map.Structures()->Count(), 0);
    EXPECT_EQ(map.GroundMarks()->Count(), 0);
    EXPECT_EQ(map.FineWidth(), 0);
    EXPECT_EQ(map.Width(), 40);
    FileStream out;
    EXPECT_TRUE(WrittenBytes(map).empty());
}

// The fuzz target's seeds are maps written by this writer; with KESTRIN_MAP_SEED_DIR set the
// test writes them afresh there.
TEST(MapStream, FuzzSeedsAreMapsThatLoad)
{
    struct Seed {
        const char* name;
        std::unique_ptr<Battlefield> map;
    };
    Seed seeds[] = {{"rich.bin", RichMap()}, {"plain-3x3.bin", BuildMap(3, 3, CellSource{})}};
    const char* folder = std::getenv("KESTRIN_MAP_SEED_DIR");
    for (Seed& seed : seeds) {
        const Bytes bytes = WrittenBytes(*seed.map);
        if (folder)
            WriteWholeFile(std::string(folder) + "/" + seed.name, bytes);
        std::string stored = KESTRIN_TEST_DATA "/../../fuzz/corpus/MapRead/";
        stored += seed.name;
        EXPECT_NE(Reload(ReadWholeFile(stored)), nullptr) << seed.name;
    }
}

TEST(MapStream, WhoseMapItIsDecidesItsDerivedTerrainNotWhichMapIsCurrent)
{
    Battlefield source;
    ASSERT_TRUE(source.Load(nullptr));
    const Bytes bytes = WrittenBytes(source);
    Operation operation;
    for (bool operationCurrent : {false, true}) {
        gOperation = operationCurrent ? &operation : nullptr;
        for (bool operationMap : {false, true}) {
            auto map = MapFromBytes(bytes, nullptr, operationMap);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->DerivesTerrain(), !operationMap) << operationCurrent;
            EXPECT_EQ(map->FineWidth() > 0, !operationMap) << operationCurrent;
        }
    }
    gOperation = nullptr;
}

namespace {

// Woods of every kind, marsh and open ground over a slope, 8 x 7 cells.
std::unique_ptr<Battlefield> WoodedMap()
{
    CellSource source;
    source.elevation = [](int x, int y) { return static_cast<float>(x + 2 * y); };
    source.code = [](int x, int y) {
        static const int kCodes[] = {20, 21, 22, 30, 31, 32, 19, 0, 23};
        return kCodes[(x * 3 + y) % 9];
    };
    return BuildMap(8, 7, source);
}

std::string TreesOf(const Battlefield& map)
{
    std::string s;
    for (int k = 0; k < map.FeatureItems()->Count(); ++k) {
        const auto* f = static_cast<const TreeItem*>(map.FeatureItems()->GetAt(k));
        s += std::to_string(f->x) + "," + std::to_string(f->y) + "," + std::to_string(f->size) + "," +
             std::to_string(f->yaw) + "," + std::to_string(f->variant) + "," + std::to_string(f->mirrored) +
             ";";
    }
    return s;
}

std::string DecorationsOf(const Battlefield& map)
{
    std::string s;
    for (int x = 0; x < map.Width(); ++x)
        for (int y = 0; y < map.Height(); ++y)
            for (int k = 0; k < kDecorationSlotCount; ++k) {
                const DecorationSlot d = map.DecorationSlotAt(x, y, k);
                s += std::to_string(d.kindAndVariant) + "," + std::to_string(d.xOffset) + "," +
                     std::to_string(d.yOffset) + "," + std::to_string(d.heading) + ";";
            }
    return s;
}

} // namespace

// A saved battle read back, with the game's generators wherever the battle left them, shows the
// trees, bushes and ground decorations the player saw before saving.
TEST(MapStream, ReadBackMapStandsItsTreesAndDecorationsWhereTheyStood)
{
    SeedRandom(kSeed);
    auto saved = WoodedMap();
    ChooseMapDecorations(*saved);
    const std::string trees = TreesOf(*saved);
    ASSERT_GT(saved->FeatureItems()->Count(), 60);
    const Bytes bytes = WrittenBytes(*saved);
    ASSERT_FALSE(bytes.empty());

    for (const uint32_t later : {1u, 777u, 0xC0FFEEu}) {
        SeedRandom(later);
        gPresentationRandom.Seed(later * 3u);
        auto loaded = MapFromBytes(bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(TreesOf(*loaded), trees) << later;
        ChooseMapDecorations(*loaded);
        EXPECT_EQ(DecorationsOf(*loaded), DecorationsOf(*saved)) << later;
    }

    // Another map stands its trees otherwise.
    CellSource other;
    other.elevation = [](int x, int y) { return static_cast<float>(2 * x + y); };
    other.code = [](int x, int y) { return (x + y) % 2 == 0 ? 22 : 21; };
    EXPECT_NE(TreesOf(*BuildMap(8, 7, other)), trees);
}
