#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "battle/Battle.h"
#include "map/StructureFixture.h"
#include "units/TestUnit.h"

namespace {

// A unit of the battle whose per-frame preparation runs what the test hands it.
class PreparingUnit : public TestUnit {
  public:
    explicit PreparingUnit(int32_t unitKind) : TestUnit(unitKind) {}
    void MarkStructureForDrawing() override
    {
        ++prepared;
        if (onPrepare)
            onPrepare();
    }
    std::function<void()> onPrepare;
    int prepared = 0;
};

class StructurePassesTest : public StructureFixture {
  protected:
    MapStructure& At(int i) { return *static_cast<MapStructure*>(map().Structures()->GetAt(i)); }
    PreparingUnit& AddUnit(int32_t kind)
    {
        auto* unit = new PreparingUnit(kind);
        battle().UnitList().Append(unit);
        return *unit;
    }
    void AddObject(int kind, float x0, float y0, float x1, float y1, float width)
    {
        const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
        const float xy[8] = {x0 - nx, y0 - ny, x1 - nx, y1 - ny, x1 + nx, y1 + ny, x0 + nx, y0 + ny};
        auto* object = new TerrainFeature(&map());
        object->SetUp(kind, 0, 1, xy);
        object->UpdateHeights();
        map().TerrainObjects()->AddToEnd(object);
    }
    // The camera on the block of cells 4 to 7, every block in view, device calls recorded from here.
    void BeginPassFrame()
    {
        Look(70.0f, 70.0f, 45.0f, 3);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        Array2D& blocks = map().BlockVisibility();
        for (uint32_t bx = 0; bx < 5; ++bx)
            for (uint32_t by = 0; by < 5; ++by)
                if (blocks.InBounds(bx, by))
                    blocks.At<uint8_t>(bx, by) = 2;
        calls.clear();
    }
    // Index of the first and last recorded call with the picture's texture, -1 when none.
    std::pair<int, int> Span(const PictureResource* picture) const
    {
        int first = -1, last = -1;
        for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
            if (picture && calls[static_cast<size_t>(i)].texture == picture->GetTexture()) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return {first, last};
    }
};

// Whatever the last frame left, every structure starts the pass empty (down when destroyed) with
// its mark cleared; infantry and fortifications mark theirs before any is drawn, vehicles and
// aircraft are not asked, and a kind-46 row passes the mark to its neighbours once.
TEST_F(StructurePassesTest, StatesAreRebuiltBeforeUnitsMarkAndBeforeAnyIsDrawn)
{
    Add(45, 4, 5);
    MapStructure& ruin = Add(45, 5, 4);
    ruin.destroyed = 1;
    Add(46, 6, 5);
    Add(46, 7, 6);
    Add(46, 5, 6);
    map().StampMapStructures();
    map().LoadGraphics();
    for (int i = 0; i < 5; ++i) {
        At(i).occupancy = static_cast<uint8_t>(i % 2 ? 2 : 0);
        At(i).upperOccupant = 1;
    }
    std::vector<uint8_t> seenStates, seenMarks;
    size_t callsWhenMarked = 99;
    PreparingUnit& squad = AddUnit(Unit::kInfantry);
    squad.onPrepare = [&] {
        for (int i = 0; i < 5; ++i) {
            seenStates.push_back(At(i).occupancy);
            seenMarks.push_back(At(i).upperOccupant);
        }
        callsWhenMarked = calls.size();
        map().MarkStructureOccupiedAt(At(2).CentreX(), At(2).CentreY(), true);
    };
    PreparingUnit& bunker = AddUnit(Unit::kFortification);
    bunker.onPrepare = [&] { map().MarkStructureOccupiedAt(At(0).CentreX(), At(0).CentreY(), false); };
    PreparingUnit& tank = AddUnit(Unit::kVehicle);
    PreparingUnit& plane = AddUnit(Unit::kAircraft);

    BeginPassFrame();
    map().ResetStructureFrameState();
    device().Flush();

    EXPECT_EQ(seenStates, (std::vector<uint8_t>{1, 0, 1, 1, 1}));
    EXPECT_EQ(seenMarks, (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(callsWhenMarked, 0u);
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ(squad.prepared, 1);
    EXPECT_EQ(bunker.prepared, 1);
    EXPECT_EQ(tank.prepared, 0);
    EXPECT_EQ(plane.prepared, 0);
    // Ground floor taken, ruin down, upstairs marked and its diagonal and side neighbours opened.
    EXPECT_EQ(At(0).occupancy, 0);
    EXPECT_EQ(At(1).occupancy, 0);
    EXPECT_EQ(At(2).occupancy, 2);
    EXPECT_EQ(At(2).upperOccupant, 1);
    EXPECT_EQ(At(3).occupancy, 2);
    EXPECT_EQ(At(3).upperOccupant, 0);
    EXPECT_EQ(At(4).occupancy, 2);
    renderer().EndFrame();
}

// Hedges first with their own textures, then every wall with the wall texture, then every fence
// with the fence texture, whatever order the list holds them in.
TEST_F(StructurePassesTest, HedgesThenWallsThenFences)
{
    AddObject(43, 85.0f, 95.0f, 150.0f, 95.0f, 0.3f);
    AddObject(42, 85.0f, 105.0f, 150.0f, 105.0f, 0.7f);
    AddObject(44, 85.0f, 115.0f, 150.0f, 115.0f, 1.5f);
    AddObject(42, 85.0f, 125.0f, 150.0f, 125.0f, 0.7f);
    map().LoadGraphics();
    BeginPassFrame();
    map().DrawLinearFeatures();
    device().Flush();
    const auto hedgeTop = Span(map().TerrainObjectTexture(44, true));
    const auto hedgeSide = Span(map().TerrainObjectTexture(44, false));
    const auto walls = Span(map().TerrainObjectTexture(42));
    const auto fences = Span(map().TerrainObjectTexture(43));
    ASSERT_GE(hedgeSide.first, 0);
    ASSERT_GE(walls.first, 0);
    ASSERT_GE(fences.first, 0);
    EXPECT_LT(std::max(hedgeTop.second, hedgeSide.second), walls.first);
    EXPECT_GT(hedgeSide.first, -1);
    EXPECT_LT(walls.second, fences.first);
    renderer().EndFrame();
}

// The first ground-mark list is drawn whole before the second.
TEST_F(StructurePassesTest, FirstGroundMarkListThenTheSecond)
{
    map().LoadGraphics();
    const struct {
        PointerList* list;
        int kind;
        float x, y;
    } marks[] = {
        {map().SecondGroundMarks(), 1, 100.0f, 100.0f},
        {map().GroundMarks(), 2, 110.0f, 100.0f},
        {map().SecondGroundMarks(), 1, 120.0f, 100.0f},
        {map().GroundMarks(), 2, 130.0f, 100.0f},
    };
    for (const auto& m : marks) {
        auto* mark = new GroundMark;
        mark->SetUp(map(), m.kind, m.x, m.y, 4.0f, 0.0f, 0.5f, 0);
        m.list->Append(mark);
    }
    BeginPassFrame();
    map().DrawMapRecords();
    device().Flush();
    const auto first = Span(map().GroundMarkTexture(2));
    const auto second = Span(map().GroundMarkTexture(1));
    ASSERT_GE(first.first, 0);
    ASSERT_GE(second.first, 0);
    EXPECT_LT(first.second, second.first);
    renderer().EndFrame();
}

// One drawn frame runs its passes in a fixed order: sky and distant ground, ground, the
// structure pass (which first has the infantry prepare), the units, then walls; in a pick the
// units come first, before the first mark, and are not drawn again.
class AskedUnit : public PreparingUnit {
  public:
    AskedUnit() : PreparingUnit(kInfantry) {}
    // The unit pass asks an inactive unit whether it can move before anything else.
    bool IsMobile() override
    {
        if (onAsked)
            onAsked();
        return false;
    }
    std::function<void()> onAsked;
};

TEST_F(StructurePassesTest, TheSceneRunsItsPassesInOrder)
{
    AddObject(42, 85.0f, 105.0f, 150.0f, 105.0f, 0.7f);
    Add(45, 5, 5);
    auto* unit = new AskedUnit;
    unit->active = 0;
    battle().UnitList().Append(unit);
    map().LoadGraphics();
    std::vector<size_t> prepared, asked;
    std::vector<uint32_t> marksWhenAsked;
    unit->onPrepare = [&] { prepared.push_back(calls.size()); };
    unit->onAsked = [&] {
        asked.push_back(calls.size());
        marksWhenAsked.push_back(renderer().markCount);
    };
    Look(70.0f, 70.0f, 45.0f, 3);
    Frame();
    const auto isSky = [&](const platform::Texture* t) {
        for (int i = 0; i < 3; ++i)
            if (map().SkyTexture(i) && t == map().SkyTexture(i)->GetTexture())
                return true;
        return map().DistantGroundTexture() && t == map().DistantGroundTexture()->GetTexture();
    };
    const auto isGround = [&](const platform::Texture* t) {
        for (int k = 0; k < 20; ++k)
            if (map().GroundTexture(k) && t == map().GroundTexture(k)->GetTexture())
                return true;
        return false;
    };
    int lastSky = -1, firstGround = -1, lastGround = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
        if (isSky(calls[size_t(i)].texture))
            lastSky = i;
        if (isGround(calls[size_t(i)].texture)) {
            if (firstGround < 0)
                firstGround = i;
            lastGround = i;
        }
    }
    const auto walls = Span(map().TerrainObjectTexture(42));
    ASSERT_GE(lastSky, 0);
    ASSERT_GE(firstGround, 0);
    ASSERT_GE(walls.first, 0);
    ASSERT_EQ(prepared.size(), 1u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_LT(lastSky, firstGround) << "the sky and distant ground come first";
    EXPECT_LE(size_t(lastGround + 1), prepared[0]) << "the ground before the structure pass";
    EXPECT_LE(prepared[0], asked[0]) << "the structures before the units";
    EXPECT_LE(asked[0], size_t(walls.first)) << "the units before the walls";
    renderer().EndFrame();

    asked.clear();
    marksWhenAsked.clear();
    pane_->BeginPick(400, 300);
    map().DrawScene();
    pane_->ResolvePick();
    pane_->EndPick();
    ASSERT_EQ(asked.size(), 1u) << "one units pass in a pick";
    EXPECT_EQ(marksWhenAsked[0], 0u) << "before the first mark";
}

// Pictures through the whole scene driver, for a person to look at: houses, a ruin, an occupied
// house, walls, hedges, fences and craters on a rolling map.
TEST_F(StructurePassesTest, PicturesOfAVillageThroughTheSceneDriver)
{
    UseMap(16, 12,
           [](int x, int y) { return 10.0f + 2.0f * std::sin(x * 0.7f) + 1.5f * std::cos(y * 0.5f); });
    game().SetOption(kOptionBuildingShadows, 1);
    const int kinds[] = {45, 47, 48, 49, 46, 46, 50, 51, 55};
    for (int k = 0; k < 9; ++k)
        Add(kinds[k], 3 + k, 4, kinds[k] >= 51 ? 9.0f : 4.8f);
    MapStructure& ruin = Add(49, 5, 7);
    ruin.destroyed = 1;
    for (int side = 0; side < 4; ++side)
        ruin.ruinWalls[side] = static_cast<uint8_t>(side != 1);
    Add(64, 9, 7, 9.0f);
    AddObject(42, 60.0f, 75.0f, 240.0f, 75.0f, 0.7f);
    AddObject(44, 60.0f, 115.0f, 240.0f, 115.0f, 1.5f);
    AddObject(43, 60.0f, 135.0f, 240.0f, 135.0f, 0.3f);
    for (int k = 0; k < 4; ++k) {
        auto* crater = new GroundMark;
        crater->SetUp(map(), 1 + k % 2, 140.0f + 12.0f * k, 125.0f, 5.0f, 30.0f * k, 0.5f, 0);
        map().GroundMarks()->Append(crater);
    }
    map().StampMapStructures();
    map().LoadGraphics();
    PreparingUnit& squad = AddUnit(Unit::kInfantry);
    squad.onPrepare = [&] { map().MarkStructureOccupiedAt(At(3).CentreX(), At(3).CentreY(), true); };
    const struct {
        const char* name;
        int level;
        float x, y, yaw;
    } shots[] = {
        {"scene-village-level1.png", 1, 110, 20, 60},
        {"scene-village-level3.png", 3, 80, -20, 60},
        {"scene-village-level6.png", 6, 150, 80, 90},
    };
    for (const auto& shot : shots) {
        Look(shot.x, shot.y, shot.yaw, shot.level);
        ClearFrame(app().MakePixel(255, 0, 255));
        Frame();
        // The houses are drawn by the driver's own structure pass.
        EXPECT_GT(CallsWith(map().TerrainObjectTexture(42)), 0) << shot.name;
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(shot.name, f.pixels, f.width, f.height, f.pitch)) << shot.name;
        renderer().EndFrame();
    }
    EXPECT_EQ(squad.prepared, 3);
    EXPECT_EQ(At(3).occupancy, 2);
}

} // namespace
