// The field works and the aircraft of the shipped battles as the player sees them in the battle
// view: the scene is drawn with the camera aimed close at each one, and every corner the renderer
// is handed for it is carried onto the screen and compared with where its map point shows. A
// roadblock, a trench or a wire is a low body over its footprint, a known mine field a sign 4 m
// over its place, and an aircraft on its run a flat silhouette 0.75 m over the ground under it,
// turned to its heading. The frames of Tollen Bridge's roadblock and wire are written beside the
// test binary as fortification-roadblock.png and fortification-wire.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "units/Unit.h"

namespace fortview {

constexpr int kViewWidth = 1024, kViewHeight = 768;
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
// Pixels within which a drawn corner lands on its map point.
constexpr float kOnThePoint = 1.5f;

struct ScreenPoint {
    float x = 0.0f, y = 0.0f;
};

// The calls drawn with one texture (or untextured) while the scene is drawn, each corner carried
// onto the screen, and the screen point of the call's mean corner.
struct HeardCall {
    std::vector<ScreenPoint> corners;
    std::vector<float> local;
    ScreenPoint mean;
};

struct Listener {
    PictureResource* texture = nullptr;
    std::vector<HeardCall> calls;

    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<Listener*>(context);
        const Renderer& r = *gRenderer;
        if (r.CurrentTexture() != self->texture)
            return;
        HeardCall c;
        float mean[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < call.vertices; ++i) {
            ScreenPoint p{call.positions[3 * i], call.positions[3 * i + 1]};
            r.ProjectPoint(&p.x, &p.y, call.positions[3 * i + 2], false);
            c.corners.push_back(p);
            for (int j = 0; j < 3; ++j) {
                c.local.push_back(call.positions[3 * i + j]);
                mean[j] += call.positions[3 * i + j] / static_cast<float>(call.vertices);
            }
        }
        c.mean = {mean[0], mean[1]};
        r.ProjectPoint(&c.mean.x, &c.mean.y, mean[2], false);
        self->calls.push_back(std::move(c));
    }
};

bool Near(const ScreenPoint& a, const ScreenPoint& b, float within = kOnThePoint)
{
    return std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within;
}

// Where a map point shows for the camera as it stands, on the screen or off its edges.
ScreenPoint ScreenOf(float x, float y, float z)
{
    int sx = -100000, sy = -100000;
    ScreenOfMapPoint(x, y, z, kViewWidth, kViewHeight, sx, sy);
    return {static_cast<float>(sx), static_cast<float>(sy)};
}

// The camera at the view level standing off the point, looking along the heading, stepped back
// until the point stands in the middle of the picture.
void AimAt(Battlefield& map, float x, float y, float z, float headingDegrees, int32_t level)
{
    const float heading = headingDegrees * kRadiansPerDegree;
    auto place = [&](float back) {
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, x - back * std::cos(heading), y - back * std::sin(heading), heading, level);
    };
    float best = 0.0f;
    int nearest = 1 << 30;
    for (float back = 0.0f; back <= 200.0f; back += 1.0f) {
        place(back);
        int px = 0, py = 0;
        if (!ScreenOfMapPoint(x, y, z, kViewWidth, kViewHeight, px, py))
            continue;
        const int off = std::abs(px - kViewWidth / 2) + std::abs(py - kViewHeight / 2);
        if (off < nearest) {
            nearest = off;
            best = back;
        }
    }
    place(best);
    map.InvalidateView();
}

Unit* FortificationAt(int32_t subtype, float x, float y)
{
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kFortification && unit->typeIndex == subtype && unit->x == x && unit->y == y)
            return unit;
    }
    return nullptr;
}

struct FieldWorkCase {
    const char* what;
    int32_t subtype;
    float x, y;
    // The body's height over its ridge; 0 for a mine sign.
    float height;
    const char* picture;
};

class ShippedFortificationsViewTest : public GameFixture {
  protected:
    void SetUp() override { Open(kViewWidth, kViewHeight); }
    void TearDown() override
    {
        if (gRenderer)
            gRenderer->SetModelCallListener(nullptr, nullptr);
        Shutdown();
        GameFixture::TearDown();
    }
};

// Tollen Bridge's field works, from its scenario's lines, each drawn where it stands: every corner
// of the body's four faces and two ends lands on a footprint point (or the unit's point under the
// ridge) at its ground height and the camera's lift, low or raised by the body's height; the mine
// sign's middle stands 4 m over the field's point.
TEST_F(ShippedFortificationsViewTest, TollenBridgesFieldWorksAreDrawnWhereTheyStand)
{
    const FieldWorkCase cases[] = {
        {"roadblock", FortificationUnit::kRoadblock, 545.0f, 170.0f, 1.4f, "fortification-roadblock.png"},
        {"wire", FortificationUnit::kWire, 492.0f, 250.0f, 1.4f, "fortification-wire.png"},
        {"trench", FortificationUnit::kTrench, 520.0f, 260.0f, 0.56f, nullptr},
        {"mine field", FortificationUnit::kPersonnelMines, 490.0f, 290.0f, 0.0f, nullptr},
    };
    Game& game = StartToMainScreen();
    Minimise();
    // The player on the side that laid them.
    Battlefield* map = OpenShippedSceneInPlainSight(game, "Tollen Bridge", 0);
    ASSERT_NE(map, nullptr);
    for (const FieldWorkCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto* work = static_cast<FortificationUnit*>(FortificationAt(c.subtype, c.x, c.y));
        ASSERT_NE(work, nullptr);
        const float ground = static_cast<float>(map->GroundHeight(c.x, c.y));
        const bool sign = c.height == 0.0f;
        AimAt(*map, c.x, c.y, ground, 65.0f, 2);

        Listener heard;
        switch (c.subtype) {
        case FortificationUnit::kRoadblock:
            heard.texture = map->LoadedPicture(1209);
            break;
        case FortificationUnit::kTrench:
            heard.texture = map->LoadedPicture(1210);
            break;
        case FortificationUnit::kWire:
            heard.texture = work->pictures[0];
            break;
        default:
            heard.texture = work->pictures[1];
            break;
        }
        ASSERT_NE(heard.texture, nullptr);
        gRenderer->SetModelCallListener(Listener::Listen, &heard);
        const std::vector<uint16_t> frame = DrawSceneFrame(*map);
        gRenderer->SetModelCallListener(nullptr, nullptr);
        if (c.picture)
            EXPECT_TRUE(WritePng565(c.picture, frame.data(), kViewWidth, kViewHeight, kViewWidth));

        // Where its points show: the footprint's eight and the unit's own, low and raised.
        std::vector<ScreenPoint> expected;
        if (sign) {
            expected.push_back(ScreenOf(c.x, c.y, ground + 4.0f));
        } else {
            float xs[9], ys[9];
            work->ComputeFootprint(xs, ys, true);
            xs[8] = c.x;
            ys[8] = c.y;
            const float lift = map->CameraScaleAt(c.x, c.y);
            for (int i = 0; i < 9; ++i) {
                const float low = static_cast<float>(map->GroundHeight(xs[i], ys[i])) + lift;
                expected.push_back(ScreenOf(xs[i], ys[i], low));
                expected.push_back(ScreenOf(xs[i], ys[i], low + c.height));
            }
        }
        int onItsPlace = 0;
        for (const HeardCall& call : heard.calls) {
            if (sign) {
                onItsPlace += Near(call.mean, expected.front()) ? 1 : 0;
                continue;
            }
            bool all = true;
            for (const ScreenPoint& corner : call.corners)
                all = all && std::any_of(expected.begin(), expected.end(),
                                         [&](const ScreenPoint& e) { return Near(corner, e); });
            onItsPlace += all ? 1 : 0;
        }
        std::printf("%s at (%.0f, %.0f): %zu calls of its picture, %d on its place; its point on the "
                    "screen (%.0f, %.0f)\n",
                    c.what, c.x, c.y, heard.calls.size(), onItsPlace, expected.back().x, expected.back().y);
        // Four faces and two ends, or the one sign.
        EXPECT_EQ(onItsPlace, sign ? 1 : 6);
    }
}

// The silhouette of an aircraft, in metres of its own frame (nose along +y): the body triangle,
// the two wings and the two halves of the tail.
const float kSilhouette[5][4][2] = {
    {{-0.8f, 2.0f}, {0.8f, 2.0f}, {0.0f, -8.0f}, {0.0f, -8.0f}},
    {{-6.3f, -0.2f}, {0.0f, 0.0f}, {0.0f, -2.4f}, {-6.1f, -1.6f}},
    {{0.0f, 0.0f}, {6.3f, -0.2f}, {6.1f, -1.6f}, {0.0f, -2.4f}},
    {{-2.2f, -6.8f}, {0.0f, -6.5f}, {0.0f, -7.5f}, {-2.2f, -7.5f}},
    {{0.0f, -6.5f}, {2.2f, -6.8f}, {2.2f, -7.5f}, {0.0f, -7.5f}},
};

// The battle's aircraft flying its attack run over the map, or null.
AirUnit* AircraftOnItsRun(const Battlefield& map)
{
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (air && air->flightState == AirUnit::kAttacking && air->IsPresent() && air->x >= 0.0f &&
            air->y >= 0.0f && air->x < map.WidthMetres() && air->y < map.HeightMetres())
            return air;
    }
    return nullptr;
}

class ShippedAircraftViewTest : public ShippedFortificationsViewTest,
                                public ::testing::WithParamInterface<uint32_t> {};

// Wessel Crossing's fighter-bombers played computer against computer, the replay stopped while
// one flies its run over the map: its silhouette is drawn over the ground under it, 0.75 m up,
// each corner where the aircraft's frame at its point and heading puts it.
TEST_P(ShippedAircraftViewTest, AnAircraftOnItsRunIsDrawnOverTheGroundUnderIt)
{
    Game& game = StartToMainScreen();
    Minimise();
    Battlefield* map = OpenShippedSceneInPlainSight(game, "Wessel Crossing", 0);
    ASSERT_NE(map, nullptr);
    Battle& battle = *gBattle;
    SeedRandom(GetParam());
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    battle.LeaveSetup();
    AirUnit* air = nullptr;
    for (int minute = 0; minute < 25 && !air && !battle.IsOver(); ++minute) {
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.RunActionPhase(true, false);
        const int32_t end = battle.ReplayEndStep(false);
        for (int32_t step = 0; step <= end && !air; step += 20) {
            battle.StepReplayTo(step);
            air = AircraftOnItsRun(*map);
        }
        if (!air)
            EndTheComputedMinute(battle);
    }
    if (!air)
        GTEST_SKIP() << "no aircraft flew a run over the map with seed " << GetParam();
    ASSERT_EQ(game.ScreenMode(), kScreenModeBattle);
    const float ground = static_cast<float>(map->GroundHeight(air->x, air->y));
    AimAt(*map, air->x, air->y, ground, air->facing + 30.0f, 3);
    Listener heard;
    gRenderer->SetModelCallListener(Listener::Listen, &heard);
    DrawSceneFrame(*map);
    gRenderer->SetModelCallListener(nullptr, nullptr);

    // The frame's +y is the aircraft's heading, its +x to the right of it.
    const float h = air->facing * kRadiansPerDegree;
    const float fx = std::cos(h), fy = std::sin(h), rx = std::sin(h), ry = -std::cos(h);
    int drawn = 0;
    for (const auto& piece : kSilhouette) {
        const int corners = piece[2][0] == piece[3][0] && piece[2][1] == piece[3][1] ? 3 : 4;
        std::vector<ScreenPoint> expected;
        for (int i = 0; i < corners; ++i)
            expected.push_back(ScreenOf(air->x + piece[i][0] * rx + piece[i][1] * fx,
                                        air->y + piece[i][0] * ry + piece[i][1] * fy, ground + 0.75f));
        for (const HeardCall& call : heard.calls) {
            if (static_cast<int>(call.corners.size()) != corners)
                continue;
            bool all = true;
            for (int i = 0; i < corners; ++i)
                all = all && Near(call.corners[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]);
            drawn += all ? 1 : 0;
        }
    }
    // The tip of the body, behind the wings, drawn and where it belongs.
    const ScreenPoint tip = ScreenOf(air->x - 8.0f * fx, air->y - 8.0f * fy, ground + 0.75f);
    ScreenPoint drawnTip{-1.0f, -1.0f};
    for (const HeardCall& call : heard.calls)
        if (call.local.size() == 9 && call.local[6] == 0.0f && call.local[7] == -8.0f)
            drawnTip = call.corners[2];
    std::printf("seed %u: aircraft at (%.0f, %.0f) heading %.0f; the body's tip belongs at (%.0f, %.0f) on "
                "the screen, drawn at (%.0f, %.0f); %d of its 5 pieces where they belong\n",
                GetParam(), air->x, air->y, air->facing, tip.x, tip.y, drawnTip.x, drawnTip.y, drawn);
    EXPECT_EQ(drawn, 5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShippedAircraftViewTest, ::testing::Values(1u, 2u, 3u));

} // namespace fortview
