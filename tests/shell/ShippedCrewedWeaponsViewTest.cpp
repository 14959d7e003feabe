// The guns and mortars of the shipped battles as the player sees them in the battle view: the man
// of the crew stands where his weapon's table puts him, and the weapon itself is drawn once, at the
// unit's point, by the model its kind and model number give it: the long antitank guns by the
// first gun model, the other guns by the second, a mortar by the sized tube. The camera is aimed
// close at each in turn, every unit in plain sight, and what the renderer is handed while the
// scene is drawn is read back. The frames of one gun and one mortar are written beside the test
// binary as crewed-gun.png and crewed-mortar.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/geometry/CrewedGuns.h"
#include "models/geometry/SoldierPieces.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int kViewWidth = 1024, kViewHeight = 768;
constexpr int32_t kClosestLevel = 0;
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
// Degrees off the line of the barrel that the camera looks from.
constexpr float kThreeQuarters = 35.0f;
// Pixels from the unit's point on the screen within which a model drawn at that point begins.
constexpr int kAtThePoint = 24;
// Pixels within which the man stands where his weapon's table puts him.
constexpr float kManPlaced = 8.0f;
// Figure units in a metre.
constexpr float kUnitsPerMetre = 80.0f;

bool FromTable(const float* positions, const geometry::MeshModel& m)
{
    return positions >= m.positions && positions < m.positions + 3 * m.vertexCount;
}

bool FromSoldierPieces(const float* positions)
{
    for (int i = 0; i < geometry::gSoldierPiecesAllCount; ++i)
        if (FromTable(positions, *geometry::gSoldierPiecesAll[i]))
            return true;
    return false;
}

// One call of the model primitives as the renderer was handed it while the scene was drawn.
struct HeardCall {
    bool weapon = false, soldier = false;
    PictureResource* texture = nullptr;
    // Where the call frame's own origin and the call's corners fall on the screen.
    float originX = 0.0f, originY = 0.0f;
    std::vector<std::pair<float, float>> corners;
    // Where the probe point of the weapon's frame falls on the screen (weapon calls only).
    float probeX = 0.0f, probeY = 0.0f;
};

struct Listener {
    const geometry::MeshModel* weapon = nullptr;
    // A point in the weapon model's frame to carry onto the screen with each of its calls.
    float probe[3] = {0.0f, 0.0f, 0.0f};
    std::vector<HeardCall> calls;

    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<Listener*>(context);
        const Renderer& r = *gRenderer;
        HeardCall c;
        c.weapon = FromTable(call.positions, *self->weapon);
        c.soldier = !c.weapon && FromSoldierPieces(call.positions);
        c.texture = r.CurrentTexture();
        r.ProjectPoint(&c.originX, &c.originY, 0.0f, false);
        for (int i = 0; i < call.vertices; ++i) {
            float sx = call.positions[3 * i], sy = call.positions[3 * i + 1];
            r.ProjectPoint(&sx, &sy, call.positions[3 * i + 2], false);
            c.corners.emplace_back(sx, sy);
        }
        if (c.weapon) {
            c.probeX = self->probe[0];
            c.probeY = self->probe[1];
            r.ProjectPoint(&c.probeX, &c.probeY, self->probe[2], false);
        }
        self->calls.push_back(std::move(c));
    }
};

struct Box {
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    void Take(const HeardCall& call)
    {
        for (const auto& [x, y] : call.corners) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
};

struct CrewedWeaponCase {
    const char* battle;
    int32_t side; // the player's side: 0 the Axis, 1 the Allies
    const char* what;
    int32_t type;
    const geometry::MeshModel* model;
    // The runs of the model drawn for one weapon close up.
    int runs;
    // The weapon frame's scale in figure units and its shift along y: a gun model is scaled by
    // 2222.222 times its model size; a mortar of 81 mm is of size class 2 (0.9), moved on by 15.
    float frameScale, frameShiftY;
    const char* picture;
};

} // namespace

class ShippedCrewedWeaponsViewTest : public GameFixture {
  protected:
    void SetUp() override { Open(kViewWidth, kViewHeight); }
    void TearDown() override
    {
        if (gRenderer)
            gRenderer->SetModelCallListener(nullptr, nullptr);
        Shutdown();
        GameFixture::TearDown();
    }

    // The battle's first unit of the infantry type on the field.
    static InfantryUnit* FirstOfType(int32_t type)
    {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind == Unit::kInfantry && unit->typeIndex == type && unit->active)
                return static_cast<InfantryUnit*>(unit);
        }
        return nullptr;
    }

    // The camera at the closest level standing off the weapon's muzzle side, three quarters on,
    // stepped back until the unit's point stands in the middle of the picture.
    static void AimAt(Battlefield& map, const Unit& unit, int& sx, int& sy, float offBarrel = kThreeQuarters)
    {
        const float heading = (unit.facing + 180.0f - offBarrel) * kRadiansPerDegree;
        const float z = static_cast<float>(map.GroundHeight(unit.x, unit.y));
        auto place = [&](float back) {
            for (SideNumber side : kSideNumbers)
                map.SetCamera(side, unit.x - back * std::cos(heading), unit.y - back * std::sin(heading),
                              heading, kClosestLevel);
        };
        float best = 0.0f;
        int nearest = 1 << 30;
        for (float back = 0.0f; back <= 200.0f; back += 1.0f) {
            place(back);
            int px = 0, py = 0;
            if (!ScreenOfMapPoint(unit.x, unit.y, z, kViewWidth, kViewHeight, px, py))
                continue;
            const int off = std::abs(px - kViewWidth / 2) + std::abs(py - kViewHeight / 2);
            if (off < nearest) {
                nearest = off;
                best = back;
            }
        }
        place(best);
        map.InvalidateView();
        ASSERT_TRUE(ScreenOfMapPoint(unit.x, unit.y, z, kViewWidth, kViewHeight, sx, sy));
    }
};

TEST_F(ShippedCrewedWeaponsViewTest, EachGunAndMortarIsDrawnByItsOwnModelAtItsPointWithItsManBeside)
{
    const float gunFrame = 2222.222f;
    // The PaK 40 and the 17-pounder are of model number 4, the long antitank gun; the infantry gun
    // (3), the flak gun (5) and the 6-pounder (2) take the second model; the 8 cm and 3-inch
    // mortars (weapon kind 4) the sized tube: three strips, the mouth's fan and a textured strip.
    const std::vector<CrewedWeaponCase> cases = {
        {"Tollen Bridge", 0, "PaK 40", 255, &geometry::gGunModel1, geometry::gGunModel1.runCount, gunFrame,
         0.0f, "crewed-gun.png"},
        {"Tollen Bridge", 0, "leIG 18", 256, &geometry::gGunModel2, geometry::gGunModel2.runCount, gunFrame,
         0.0f, nullptr},
        {"Tollen Bridge", 0, "Flak 38", 260, &geometry::gGunModel2, geometry::gGunModel2.runCount, gunFrame,
         0.0f, nullptr},
        {"Tollen Bridge", 0, "8 cm mortar", 254, &geometry::gSizedWeapon, 5, 0.9f, 15.0f,
         "crewed-mortar.png"},
        {"Hollin Forest", 1, "17-pounder", 53, &geometry::gGunModel1, geometry::gGunModel1.runCount, gunFrame,
         0.0f, nullptr},
        {"Hollin Forest", 1, "6-pounder", 52, &geometry::gGunModel2, geometry::gGunModel2.runCount, gunFrame,
         0.0f, nullptr},
        {"Hollin Forest", 1, "3-inch mortar", 48, &geometry::gSizedWeapon, 5, 0.9f, 15.0f, nullptr},
    };
    Game& game = StartToMainScreen();
    Minimise();
    std::string open;
    int32_t openSide = -1;
    Battlefield* map = nullptr;
    for (const CrewedWeaponCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (open != c.battle || openSide != c.side) {
            map = OpenShippedSceneInPlainSight(game, c.battle, c.side);
            open = c.battle;
            openSide = c.side;
        }
        ASSERT_NE(map, nullptr) << c.battle;
        InfantryUnit* unit = FirstOfType(c.type);
        ASSERT_NE(unit, nullptr);
        int sx = 0, sy = 0;
        ASSERT_NO_FATAL_FAILURE(AimAt(*map, *unit, sx, sy));

        // The man's place by the weapon's table, in metres, carried into the weapon's frame.
        const InfantryDrawRecord* table =
            gInfantryDrawTable.Find(gWeaponTable.Row(unit->Type().weapon).figureModel);
        ASSERT_NE(table, nullptr);
        Listener heard;
        heard.weapon = c.model;
        heard.probe[0] = table->x * kUnitsPerMetre / c.frameScale;
        heard.probe[1] = table->y * kUnitsPerMetre / c.frameScale - c.frameShiftY;
        gRenderer->SetModelCallListener(Listener::Listen, &heard);
        const std::vector<uint16_t> frame = DrawSceneFrame(*map);
        gRenderer->SetModelCallListener(nullptr, nullptr);
        if (c.picture)
            EXPECT_TRUE(WritePng565(c.picture, frame.data(), kViewWidth, kViewHeight, kViewWidth));

        // The calls of this unit's weapon: the model's origin stands on the unit's point.
        std::vector<size_t> own;
        for (size_t i = 0; i < heard.calls.size(); ++i) {
            const HeardCall& call = heard.calls[i];
            if (call.weapon && std::abs(call.originX - static_cast<float>(sx)) <= kAtThePoint &&
                std::abs(call.originY - static_cast<float>(sy)) <= kAtThePoint)
                own.push_back(i);
        }
        // Drawn once, whole and in full detail.
        ASSERT_EQ(static_cast<int>(own.size()), c.runs);

        // The weapon's textured runs wear the unit's own pictures of its model.
        int textured = 0, ownPictures = 0;
        Box weapon;
        for (size_t i : own) {
            const HeardCall& call = heard.calls[i];
            weapon.Take(call);
            if (!call.texture)
                continue;
            ++textured;
            for (PictureResource* slot : unit->modelPictureSlots)
                if (slot && slot == call.texture) {
                    ++ownPictures;
                    break;
                }
        }
        EXPECT_GT(textured, 0);
        EXPECT_EQ(ownPictures, textured);
        // The weapon stands on the screen round its point.
        EXPECT_LE(weapon.left, static_cast<float>(sx));
        EXPECT_GE(weapon.right, static_cast<float>(sx));
        EXPECT_LT(weapon.top, static_cast<float>(sy));

        // The man is drawn just before his weapon: the soldier pieces before its first call. He
        // stands on the place his weapon's table gives, not on the weapon's point.
        Box man;
        size_t i = own.front();
        while (i > 0 && !heard.calls[i - 1].soldier)
            --i;
        for (; i > 0 && heard.calls[i - 1].soldier; --i)
            man.Take(heard.calls[i - 1]);
        ASSERT_LT(man.left, man.right) << "no man drawn before the weapon";
        const HeardCall& first = heard.calls[own.front()];
        EXPECT_NEAR((man.left + man.right) / 2.0f, first.probeX, kManPlaced);
        EXPECT_NEAR(man.bottom, first.probeY, kManPlaced);
        std::printf("%s: %zu runs at (%d, %d), %.0f by %.0f pixels; the man %.0f..%.0f, feet %.0f, "
                    "his place (%.0f, %.0f)\n",
                    c.what, own.size(), sx, sy, weapon.right - weapon.left, weapon.bottom - weapon.top,
                    man.left, man.right, man.bottom, first.probeX, first.probeY);
    }
}

namespace {

// The elevating and the fixed runs of a gun model, each with the transform it was drawn under.
struct LaidRuns {
    const geometry::MeshModel* model = nullptr;
    const Unit* unit = nullptr;
    int sx = 0, sy = 0;
    bool haveFixed = false, haveElevating = false;
    Matrix fixed, elevating;

    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<LaidRuns*>(context);
        const geometry::MeshModel& m = *self->model;
        if (!FromTable(call.positions, m))
            return;
        // Only this unit's gun: the calls whose frame stands on its point.
        const Renderer& r = *gRenderer;
        float ox = 0.0f, oy = 0.0f;
        r.ProjectPoint(&ox, &oy, 0.0f, false);
        if (std::abs(ox - static_cast<float>(self->sx)) > kAtThePoint ||
            std::abs(oy - static_cast<float>(self->sy)) > kAtThePoint)
            return;
        const auto first = static_cast<int32_t>((call.positions - m.positions) / 3);
        for (int i = 0; i < m.runCount; ++i) {
            if (m.runs[i].first != first)
                continue;
            if (m.runs[i].phase == geometry::Phase::Elevating && !self->haveElevating) {
                self->elevating = r.Current();
                self->haveElevating = true;
            } else if (m.runs[i].phase == geometry::Phase::Fixed && !self->haveFixed) {
                self->fixed = r.Current();
                self->haveFixed = true;
            }
            return;
        }
    }

    // A direction of the model's frame carried by a transform's axes (no translation).
    static void Carry(const Matrix& t, const float v[3], float out[3])
    {
        for (int c = 0; c < 3; ++c)
            out[c] = v[0] * t.m[0][c] + v[1] * t.m[1][c] + v[2] * t.m[2][c];
    }
    static float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    // Degrees the barrel as drawn stands above the carriage's level line: the barrel (pivot to
    // muzzle) under the elevating runs' transform, against the same line and the carriage's up
    // under the fixed runs' transform.
    float DrawnElevation() const
    {
        const float barrel[3] = {m()->muzzle[0] - m()->pivot[0], m()->muzzle[1] - m()->pivot[1],
                                 m()->muzzle[2] - m()->pivot[2]};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        float level[3], raised[3], vertical[3];
        Carry(fixed, barrel, level);
        Carry(elevating, barrel, raised);
        Carry(fixed, up, vertical);
        const float along = Dot(raised, level) / std::sqrt(Dot(level, level));
        const float above = Dot(raised, vertical) / std::sqrt(Dot(vertical, vertical));
        return std::atan2(above, along) / kRadiansPerDegree;
    }
    const geometry::MeshModel* m() const { return model; }
};

// The player's leIG 18 in Tollen Bridge, the one crewed gun of the battle's first minute that
// the crew lays at a target (about 1.5 to 2.5 degrees up, by the target's range and height).
constexpr int32_t kInfantryGunType = 256;

} // namespace

class ShippedLaidGunTest : public ShippedCrewedWeaponsViewTest,
                           public ::testing::WithParamInterface<uint32_t> {};

// After a played minute the gun stands as its crew laid it: the barrel the battle view draws is
// raised by the unit's barrel elevation, not level.
TEST_P(ShippedLaidGunTest, ACrewedGunLaidAtATargetIsDrawnWithTheElevationTheCrewGaveIt)
{
    Game& game = StartToMainScreen();
    Minimise();
    Battlefield* map = OpenShippedSceneInPlainSight(game, "Tollen Bridge", 0);
    ASSERT_NE(map, nullptr);
    Battle& battle = *gBattle;
    SeedRandom(GetParam());
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.LeaveSetup();
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.RunActionPhase(true, false);
    EndTheComputedMinute(battle);

    InfantryUnit* gun = FirstOfType(kInfantryGunType);
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(gun->target != nullptr || gun->areaTarget) << "the crew laid its gun at nothing";
    // Laid well off level, so that a level barrel cannot pass for it.
    ASSERT_GT(std::abs(gun->barrelElevation), 0.5f);
    LaidRuns heard;
    heard.model = &geometry::gGunModel2;
    ASSERT_NO_FATAL_FAILURE(AimAt(*map, *gun, heard.sx, heard.sy));
    gRenderer->SetModelCallListener(LaidRuns::Listen, &heard);
    DrawSceneFrame(*map);
    gRenderer->SetModelCallListener(nullptr, nullptr);
    ASSERT_TRUE(heard.haveFixed && heard.haveElevating) << "the gun's model was not drawn";
    const float drawn = heard.DrawnElevation();
    std::printf("seed %u: laid %.3f degrees, drawn %.3f\n", GetParam(), gun->barrelElevation, drawn);
    EXPECT_NEAR(drawn, gun->barrelElevation, 0.02f);

    // For a person to look at, seen from the side: the gun as its crew laid it, then the same gun
    // with its barrel put by hand at the top of a laying on the ground (20 degrees) and at level.
    if (GetParam() != 1)
        return;
    const float laid = gun->barrelElevation;
    struct Picture {
        float elevation;
        const char* file;
    };
    const Picture pictures[] = {{laid, "crewed-gun-laid.png"},
                                {20.0f, "crewed-gun-laid-high.png"},
                                {0.0f, "crewed-gun-laid-level.png"}};
    for (const Picture& picture : pictures) {
        gun->barrelElevation = picture.elevation;
        int sx = 0, sy = 0;
        ASSERT_NO_FATAL_FAILURE(AimAt(*map, *gun, sx, sy, 90.0f));
        const std::vector<uint16_t> frame = DrawSceneFrame(*map);
        EXPECT_TRUE(WritePng565(picture.file, frame.data(), kViewWidth, kViewHeight, kViewWidth));
    }
    gun->barrelElevation = laid;
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShippedLaidGunTest, ::testing::Values(1u, 2u, 3u, 4u));
