#include <algorithm>
#include <memory>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "shell/Game.h"
#include "support/PrimitivesFixture.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

namespace {

// Fortifications and aircraft drawn through the renderer into the off-screen frame, seen from a
// camera 50 m south of (200, 200) and 40 m up, the way the scene pass leaves the renderer: every
// face drawn from both sides.
class UnitKindsDrawingTest : public PrimitivesFixture {
  protected:
    static constexpr int kAxisForce = 29;
    static constexpr int kAlliedForce = 0;

    void SetUp() override
    {
        PrimitivesFixture::SetUp();
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->inSetup = 0;
        gBattle = battle_.get();
        savedGame_ = gGame;
        game_ = std::make_unique<Game>();
        game_->SetLocalSide(0);
        gGame = game_.get();
        gGameContext = game_.get();
        game_->SetScreenMode(kScreenModeBattle);
        // Every 80-m block of the map is drawn.
        Array2D& blocks = battle_->GetBattlefield()->BlockVisibility();
        for (int bx = 0; bx < 5; ++bx)
            for (int by = 0; by < 5; ++by)
                if (blocks.InBounds(bx, by))
                    blocks.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by)) = 1;
        ground_ = static_cast<float>(battle_->GetBattlefield()->GroundHeight(200.0f, 200.0f));
        // The map's camera stands where the renderer's eye is, so that boards face it.
        for (SideNumber side : kSideNumbers)
            battle_->GetBattlefield()->SetCamera(side, 200.0f, 150.0f, 90.0f, 3);
        renderer().backFaceCulling = false;
        renderer().PushMatrix();
        renderer().LoadIdentity();
        renderer().LookAt(200.0f, 150.0f, ground_ + 40.0f, 200.0f, 200.0f, ground_, 0.0f, 0.0f, 1.0f);
    }
    void TearDown() override
    {
        renderer().PopMatrix();
        renderer().backFaceCulling = true;
        // The running Game would delete the current battle: this one is the test's.
        gBattle = nullptr;
        gGame = savedGame_;
        gGameContext = savedGame_;
        game_.reset();
        battle_.reset();
        UnregisterUnitKinds();
        FreeGameDataTables();
        PrimitivesFixture::TearDown();
    }
    FortificationUnit* AddFortification(int subtype, float px, float py, float heading,
                                        int force = kAxisForce)
    {
        auto* unit = new FortificationUnit();
        unit->InitialiseFromType(subtype, force, px, py, heading);
        battle_->UnitList().Append(unit);
        return unit;
    }
    AirUnit* AddAttackingAircraft(float px, float py, float heading)
    {
        auto* unit = new AirUnit();
        unit->typeIndex = 1;
        unit->Initialise(px, py, heading, kAlliedForce, 4);
        unit->flightState = AirUnit::kAttacking;
        battle_->UnitList().Append(unit);
        return unit;
    }
    // Draws the unit where the units pass of the 3-D view places it: the matrix moved to its point
    // at height 0, and an aircraft turned to its heading.
    void DrawPlaced(Unit& unit)
    {
        Renderer& r = renderer();
        r.PushMatrix();
        r.TranslateXY(unit.x, unit.y);
        if (unit.kind == Unit::kAircraft)
            r.RotateZ(unit.facing - 90.0f);
        unit.Draw(false, 1.0f, 1.0f);
        r.PopMatrix();
    }
    int ChangedPixels(const std::vector<uint16_t>& before)
    {
        const std::vector<uint16_t> after = Frame();
        int changed = 0;
        for (size_t i = 0; i < after.size() && i < before.size(); ++i)
            changed += after[i] != before[i];
        return changed;
    }

    // Columns from the leftmost to the rightmost changed pixel (800 columns a row).
    int ChangedWidth(const std::vector<uint16_t>& before)
    {
        const std::vector<uint16_t> after = Frame();
        int left = 800, right = -1;
        for (size_t i = 0; i < after.size() && i < before.size(); ++i)
            if (after[i] != before[i]) {
                left = std::min(left, static_cast<int>(i % 800));
                right = std::max(right, static_cast<int>(i % 800));
            }
        return right < left ? 0 : right - left + 1;
    }

    std::unique_ptr<Battle> battle_;
    std::unique_ptr<Game> game_;
    Game* savedGame_ = nullptr;
    float ground_ = 0.0f;
};

TEST_F(UnitKindsDrawingTest, TheSilhouetteShowsOnlyWhileAttackingOnTheBattleScreen)
{
    AirUnit* plane = AddAttackingAircraft(200.0f, 200.0f, 30.0f);
    struct Case {
        int state;
        int screen;
        int inSetup;
        bool drawn;
    };
    for (const Case& c : {Case{3, kScreenModeBattle, 0, true}, Case{2, kScreenModeBattle, 0, false},
                          Case{4, kScreenModeBattle, 0, false}, Case{3, kScreenModeNone, 0, false},
                          Case{3, kScreenModeBattle, 1, false}}) {
        SCOPED_TRACE(c.state * 100 + c.screen * 10 + c.inSetup);
        plane->flightState = c.state;
        game_->SetScreenMode(c.screen);
        battle_->inSetup = static_cast<uint8_t>(c.inSetup);
        Forget();
        DrawPlaced(*plane);
        const auto drawn = MainCalls();
        EXPECT_EQ(!drawn.empty(), c.drawn);
        if (c.drawn) {
            // A triangle and four quads, flat in one colour.
            EXPECT_EQ(drawn.size(), 5u);
            for (const RecordedCall& call : drawn)
                ASSERT_FALSE(call.colored.empty());
            renderer().SetColor(0.15f, 0.2f, 0.15f);
            EXPECT_EQ(drawn.front().colored.front().color, renderer().CurrentColor());
        }
    }
}

TEST_F(UnitKindsDrawingTest, AMineSignShowsOnlyOnceTheFieldIsKnown)
{
    FortificationUnit* field =
        AddFortification(FortificationUnit::kTankMines, 200.0f, 200.0f, 0.0f, kAlliedForce);
    field->spottedLevel = 0;
    std::vector<uint16_t> before = Frame();
    Forget();
    DrawPlaced(*field);
    EXPECT_TRUE(MainCalls().empty());
    EXPECT_EQ(ChangedPixels(before), 0);
    field->spottedLevel = 5;
    DrawPlaced(*field);
    EXPECT_FALSE(MainCalls().empty());
    EXPECT_GT(ChangedPixels(before), 50);
}

TEST_F(UnitKindsDrawingTest, AMineSignRollsWithItsFieldsHeading)
{
    // A square sign: upright for heading 90 and 0 (a quarter turn looks the same), a diamond for
    // heading 135, up to 1.41 times as wide (less where the picture's corners are see-through).
    FortificationUnit* field =
        AddFortification(FortificationUnit::kTankMines, 200.0f, 200.0f, 90.0f, kAlliedForce);
    field->spottedLevel = 5;
    int widths[3] = {};
    const float headings[3] = {90.0f, 0.0f, 135.0f};
    for (int i = 0; i < 3; ++i) {
        ClearFrame(0x0000);
        const std::vector<uint16_t> before = Frame();
        field->facing = headings[i];
        DrawPlaced(*field);
        widths[i] = ChangedWidth(before);
    }
    ASSERT_GT(widths[0], 10);
    EXPECT_NEAR(widths[1], widths[0], 2);
    EXPECT_GT(static_cast<double>(widths[2]) / widths[0], 1.15);
    EXPECT_LT(static_cast<double>(widths[2]) / widths[0], 1.5);
}

TEST_F(UnitKindsDrawingTest, ObstacleBodiesAndTheSetUpFootprint)
{
    for (int subtype :
         {FortificationUnit::kRoadblock, FortificationUnit::kTrench, FortificationUnit::kWire}) {
        FortificationUnit* body = AddFortification(subtype, 200.0f, 200.0f, 20.0f);
        Forget();
        DrawPlaced(*body);
        // Four quads and two triangles; the wire's back faces are left out.
        if (subtype == FortificationUnit::kWire) {
            EXPECT_GE(MainCalls().size(), 2u);
            EXPECT_LT(MainCalls().size(), 6u);
        } else {
            EXPECT_EQ(MainCalls().size(), 6u) << subtype;
        }
    }
    // The wire leaves the pass's two-sided drawing as it found it.
    EXPECT_FALSE(renderer().backFaceCulling);
    // A target point in set-up: its flat mark, then its footprint at alpha 0.3 waits for the
    // translucent pass.
    FortificationUnit* point = AddFortification(FortificationUnit::kTargetPoint, 200.0f, 200.0f, 0.0f);
    battle_->inSetup = 1;
    const size_t pooled = renderer().DeferredBytes();
    DrawPlaced(*point);
    EXPECT_GT(renderer().DeferredBytes(), pooled);
    battle_->inSetup = 0;
    const size_t later = renderer().DeferredBytes();
    DrawPlaced(*point);
    EXPECT_EQ(renderer().DeferredBytes(), later);
}

TEST_F(UnitKindsDrawingTest, RoadblocksAndTrenchesWearTheMapsTextures)
{
    Battlefield* map = battle_->GetBattlefield();
    map->LoadGraphics();
    PictureResource* roadblock = map->LoadedPicture(1209);
    PictureResource* trench = map->LoadedPicture(1210);
    ASSERT_NE(roadblock, nullptr);
    ASSERT_NE(trench, nullptr);
    // The roadblock shows the rows 0.125 to 0.875 of its picture, the trench the whole of it.
    const struct {
        int subtype;
        PictureResource* texture;
        float firstRow, lastRow;
    } cases[] = {
        {FortificationUnit::kRoadblock, roadblock, 0.125f, 0.875f},
        {FortificationUnit::kTrench, trench, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        FortificationUnit* body = AddFortification(c.subtype, 200.0f, 200.0f, 20.0f);
        Forget();
        DrawPlaced(*body);
        EXPECT_EQ(renderer().CurrentTexture(), c.texture) << c.subtype;
        float first = 2.0f, last = -1.0f;
        int vertices = 0;
        for (const RecordedCall& call : MainCalls()) {
            EXPECT_TRUE(call.colored.empty()) << c.subtype;
            // The renderer hands the device the rows negated.
            for (const TexturedVertex& v : call.textured) {
                first = std::min(first, -v.v);
                last = std::max(last, -v.v);
                ++vertices;
            }
        }
        EXPECT_GT(vertices, 0) << c.subtype;
        EXPECT_NEAR(first, c.firstRow, 1e-4f) << c.subtype;
        EXPECT_NEAR(last, c.lastRow, 1e-4f) << c.subtype;
    }
}

TEST_F(UnitKindsDrawingTest, WireMineSignsAndTargetPointsWearTheirPictures)
{
    // The wire body with the wire picture, a known mine field's sign with the mine picture and a
    // target reference point with its own texture: every call textured, none in plain colour.
    const struct {
        int subtype;
        int picture;
    } cases[] = {
        {FortificationUnit::kWire, 0},
        {FortificationUnit::kTankMines, 1},
        {FortificationUnit::kTargetPoint, 2},
    };
    for (const auto& c : cases) {
        FortificationUnit* unit = AddFortification(c.subtype, 200.0f, 200.0f, 20.0f, kAlliedForce);
        unit->spottedLevel = 5;
        // The pictures as the battle screen loads them.
        unit->InitialiseForType();
        ASSERT_NE(unit->pictures[c.picture], nullptr) << c.subtype;
        Forget();
        DrawPlaced(*unit);
        ASSERT_FALSE(MainCalls().empty()) << c.subtype;
        EXPECT_EQ(renderer().CurrentTexture(), unit->pictures[c.picture]) << c.subtype;
        for (const RecordedCall& call : MainCalls()) {
            EXPECT_TRUE(call.colored.empty()) << c.subtype;
            EXPECT_FALSE(call.textured.empty()) << c.subtype;
        }
    }
}

TEST_F(UnitKindsDrawingTest, FortificationsPicture)
{
    ClearFrame(0x8E6B);
    // The map's textures, the obstacle bodies' among them.
    battle_->GetBattlefield()->LoadGraphics();
    AddFortification(FortificationUnit::kRoadblock, 170.0f, 190.0f, 0.0f);
    AddFortification(FortificationUnit::kTrench, 200.0f, 215.0f, 10.0f);
    AddFortification(FortificationUnit::kWire, 230.0f, 190.0f, 80.0f);
    AddFortification(FortificationUnit::kTargetPoint, 185.0f, 235.0f, 0.0f);
    FortificationUnit* mines = AddFortification(FortificationUnit::kPersonnelMines, 222.0f, 232.0f, 0.0f);
    mines->spottedLevel = 5;
    // The wire, target point and mine sign pictures, as the battle screen loads them.
    for (int i = 0; i < battle_->UnitList().Count(); ++i)
        static_cast<Unit*>(battle_->UnitList().GetAt(i))->InitialiseForType();
    AddAttackingAircraft(200.0f, 175.0f, 60.0f);
    const std::vector<uint16_t> before = Frame();
    ObjectList& units = battle_->UnitList();
    for (int i = 0; i < units.Count(); ++i)
        DrawPlaced(*static_cast<Unit*>(units.GetAt(i)));
    EXPECT_GT(ChangedPixels(before), 2000);
    EXPECT_TRUE(SaveFrame("fortifications-3d.png"));
}

} // namespace
