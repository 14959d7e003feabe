// The figures of a shipped battle's squads as the battle screen draws them with the clock moving:
// a squad whose action changes takes up the new animation at once, men on foot who move fast
// move their legs, and men riding a vehicle sit still.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "platform/Clock.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr float kRadians = 0.017453292f;
// The shipped rows: the armoured infantry squad, which starts on foot or aboard a half-track, and
// the platoon headquarters.
constexpr int32_t kAnimatedSquadType = 21;
constexpr int32_t kHeadquartersType = 27;
// The figure's hip bends, left and right, in the pose's field order.
constexpr int kHipBendLeft = 2;
constexpr int kHipBendRight = 4;
// The battle screen draws a frame about every 40 ms.
constexpr uint32_t kFrameMs = 40;
// How long the game has run before the battle (an hour), and the longest wait the figure code
// chooses before a new animation's first key frame.
constexpr uint32_t kAnHour = 3600000;
constexpr uint32_t kLongestWait = 200;
// Orders menu codes.
constexpr int32_t kMove = 20;
constexpr int32_t kCrawl = 23;
constexpr int32_t kCancel = 34;
// The seeds tried in turn for a minute in which every unit carries out its order; each test's
// orders find theirs among them, and the rest are there for when the play changes.
constexpr uint32_t kSeeds[] = {1944, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13,   14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// A unit of the player's and the order it is given: the menu code, the point's offset from the
// unit, and the order-type row it is to carry out through the minute.
struct Ordered {
    int32_t type;
    float x, y;
    int32_t code;
    float dx, dy;
    uint32_t orderType;
};

// What the drawn figure did over a stretch of frames.
struct Watched {
    // Every pose value's change from frame to frame, summed.
    float moved = 0.0f;
    // The smallest and largest bend of the left hip.
    float hipLow = 1e9f;
    float hipHigh = -1e9f;
    float HipSwing() const { return hipHigh - hipLow; }
};

class ShippedFigureAnimationTest : public ShippedGameFixture {
  protected:
    // Ostrand Ridge loaded from the list for one player on the Allied side against the computer,
    // seeded, the set-up over and the first orders phase begun, the game's clock an hour on.
    Battle& OpenRidge(uint32_t seed)
    {
        Game& game = gGame ? *gGame : StartToMainScreen();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const Shipped* shipped = ShippedNamed("Ostrand Ridge");
        EXPECT_NE(shipped, nullptr);
        EXPECT_TRUE(LoadAsFromTheList(game, shipped->path));
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(kAlliedSide.Value());
        game.SetFogOfWar(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(seed);
        gBattle->RunComputerTurn(kAxisSide.Value());
        gBattle->LeaveSetup();
        platform::AdvanceManualClock(kAnHour);
        return *gBattle;
    }
    // The battle opened from each seed in turn, the orders given and the first minute computed
    // and played, until a minute after which every unit carries out its order; the units, or
    // none.
    std::vector<InfantryUnit*> MinuteUnderOrders(const std::vector<Ordered>& orders)
    {
        for (const uint32_t seed : kSeeds) {
            Battle& battle = OpenRidge(seed);
            std::vector<InfantryUnit*> units;
            for (const Ordered& o : orders) {
                auto* unit = dynamic_cast<InfantryUnit*>(
                    UnitNear(battle, kAlliedSide, Unit::kInfantry, o.type, o.x, o.y));
                if (!unit)
                    return {};
                if (o.code != 0)
                    GiveOrder(battle, *unit, o.code, unit->x + o.dx, unit->y + o.dy);
                units.push_back(unit);
            }
            PlayMinuteAgainstTheComputer(battle, kAlliedSide);
            bool kept = true;
            for (size_t i = 0; i < orders.size(); ++i)
                kept = kept && units[i]->active && units[i]->orderType == orders[i].orderType;
            if (kept) {
                std::printf("seed %u: every unit carries out its order after the first minute\n", seed);
                return units;
            }
        }
        return {};
    }
    // The camera a little behind the unit, looking at it, so that the screen draws it.
    static void LookAt(const Unit& unit)
    {
        Battlefield& map = *gBattle->GetBattlefield();
        const float a = 90.0f * kRadians;
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, unit.x - 60.0f * std::cos(a), unit.y - 60.0f * std::sin(a), a, 2);
        map.InvalidateView();
    }
    // The player picks the unit, the order from its menu, and clicks at the point; cancelling
    // takes no point.
    static void GiveOrder(Battle& battle, Unit& unit, int32_t code, float px = 0.0f, float py = 0.0f)
    {
        Battlefield& map = *battle.GetBattlefield();
        battle.SelectUnit(&unit);
        map.ApplyMenuOrder(code, 0);
        if (code != kCancel) {
            map.cursorUnit = nullptr;
            map.cursorPoint[0] = px;
            map.cursorPoint[1] = py;
            map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
            map.PlaceWaypoint(true);
        }
        gBattleShell->SetScreenMode(kScreenModeNone);
        battle.SelectUnit(nullptr);
    }
    // The battle screen drawn frame after frame for ms milliseconds of the clock, looking at the
    // unit; what its first figure did meanwhile.
    Watched DrawFor(InfantryUnit& unit, uint32_t ms)
    {
        LookAt(unit);
        Watched w;
        float last[FigurePose::kFields];
        for (int v = 0; v < FigurePose::kFields; ++v)
            last[v] = unit.figurePose.Field(v)[0];
        for (uint32_t t = 0; t < ms; t += kFrameMs) {
            platform::AdvanceManualClock(kFrameMs);
            app().DrawFrame();
            for (int v = 0; v < FigurePose::kFields; ++v) {
                const float now = unit.figurePose.Field(v)[0];
                w.moved += std::fabs(now - last[v]);
                last[v] = now;
            }
            w.hipLow = std::min(w.hipLow, last[kHipBendLeft]);
            w.hipHigh = std::max(w.hipHigh, last[kHipBendLeft]);
        }
        return w;
    }
};

} // namespace

// A squad whose action changes takes up the new animation when it is next drawn: each figure's
// next key comes within a key frame of the clock, and the drawn pose moves. The clock has long
// run when it happens, as in a real game: the new animation is timed from now. Two changes: a
// squad that crawled through the minute takes the walking code of its order at the turn start
// (the crawl's own pose returns when it moves on); a squad walking after a minute of a move, seen
// striding on the screen, has its orders cancelled (it comes to a stand). The standing animation
// holds the rest pose, so only a figure drawn in mid-stride has a pose to move back from: nothing
// draws the figures between the minute and the orders phase, and a figure never drawn stands in
// the rest pose whatever its unit does.
TEST_F(ShippedFigureAnimationTest, ASquadWhoseActionChangesTakesUpTheNewAnimation)
{
    StartToMainScreen();
    const std::vector<InfantryUnit*> units = MinuteUnderOrders({
        {kAnimatedSquadType, 100.0f, 310.0f, kMove, 0.0f, -250.0f, 4},
        {kAnimatedSquadType, 100.0f, 460.0f, kCrawl, 200.0f, 0.0f, 7},
    });
    ASSERT_EQ(units.size(), 2u);
    InfantryUnit* walker = units[0];
    InfantryUnit* crawler = units[1];
    ASSERT_EQ(walker->members[0].state, gOrderTypeTable.Row(4).walkAnimation);

    // Each figure of the squad has the code, and its next key comes within the longest wait.
    auto expectTakenUp = [](const char* what, const InfantryUnit& squad, uint32_t code) {
        const uint32_t now = TickCount();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(squad.members[k].state, code) << what << ", figure " << k;
            EXPECT_LE(squad.members[k].poseTimer - now, kLongestWait) << what << ", figure " << k;
        }
        std::printf("%s: code %u, clock %u, next key %u\n", what, code, now, squad.members[0].poseTimer);
    };
    const char* crawling = "crawling squad at the turn start";
    expectTakenUp(crawling, *crawler, gOrderTypeTable.Row(7).walkAnimation);

    // The player watches the walking squad stride, and cancels its orders while its first man's
    // legs are apart.
    const char* walking = "walking squad whose orders are cancelled";
    const Watched strides = DrawFor(*walker, 1000);
    ASSERT_GT(strides.HipSwing(), 15.0f) << "the squad walks on the screen";
    for (uint32_t t = 0; t < 1000 && std::fabs(walker->figurePose.hipBendLeft[0]) < 10.0f; t += kFrameMs)
        DrawFor(*walker, kFrameMs);
    ASSERT_GE(std::fabs(walker->figurePose.hipBendLeft[0]), 10.0f) << "the first man is in mid-stride";
    GiveOrder(*gBattle, *walker, kCancel);
    ASSERT_EQ(walker->waypointCount, 0);
    expectTakenUp(walking, *walker, gOrderTypeTable.Row(0).walkAnimation);

    for (const auto& [what, squad] : {std::pair{walking, walker}, std::pair{crawling, crawler}}) {
        const Watched w = DrawFor(*squad, 3000);
        std::printf("%s: pose moved %.2f over 3 s\n", what, w.moved);
        EXPECT_GT(w.moved, 5.0f) << what;
    }
}

// Men on foot under the quick orders (assault, advance, fast, withdraw) run: the legs of the
// drawn figure swing as a walker's do. Men riding their half-track take the same code and sit
// still. Each squad or team is given its order, the minute is computed and played, and at the
// next orders phase each is drawn for three seconds.
TEST_F(ShippedFigureAnimationTest, MenOnFootWhoMoveFastMoveTheirLegsAndRidersSitStill)
{
    StartToMainScreen();
    const char* what[] = {"squad on the move",        "squad under assault",
                          "squad under advance",      "headquarters moving fast",
                          "headquarters withdrawing", "squad riding its half-track"};
    const std::vector<InfantryUnit*> units = MinuteUnderOrders({
        {kAnimatedSquadType, 100.0f, 310.0f, kMove, 0.0f, -150.0f, 4},
        {kAnimatedSquadType, 100.0f, 460.0f, 22, 0.0f, 150.0f, 5},
        {kAnimatedSquadType, 100.0f, 610.0f, 24, 0.0f, 150.0f, 6},
        {kHeadquartersType, 90.0f, 300.0f, 31, 0.0f, -290.0f, 8},
        {kHeadquartersType, 90.0f, 600.0f, 32, 0.0f, 400.0f, 9},
        {kAnimatedSquadType, 60.0f, 450.0f, 0, 0.0f, 0.0f, 1},
    });
    ASSERT_EQ(units.size(), 6u);
    for (size_t i = 0; i < units.size(); ++i) {
        InfantryUnit& unit = *units[i];
        const bool riding = unit.IsPassenger(false);
        ASSERT_EQ(riding, i == 5) << what[i];
        const uint32_t code =
            riding ? 2u : gOrderTypeTable.Row(static_cast<int32_t>(unit.orderType)).walkAnimation;
        EXPECT_EQ(unit.members[0].state, code) << what[i];
        DrawFor(unit, 1000);
        const Watched w = DrawFor(unit, 3000);
        std::printf("%s: code %u, hip swing %.2f degrees, pose moved %.2f over 3 s\n", what[i], code,
                    w.HipSwing(), w.moved);
        if (riding)
            EXPECT_LT(w.moved, 0.01f) << what[i];
        else
            EXPECT_GT(w.HipSwing(), 15.0f) << what[i];
    }
}

// A figure the screen has not drawn for ten minutes (the player looked elsewhere) walks as soon
// as it is drawn again: it passes the key frames it missed at once.
TEST_F(ShippedFigureAnimationTest, AFigureOutOfViewForLongWalksAsSoonAsItIsDrawn)
{
    StartToMainScreen();
    const std::vector<InfantryUnit*> units = MinuteUnderOrders({
        {kAnimatedSquadType, 100.0f, 310.0f, kMove, 0.0f, -250.0f, 4},
    });
    ASSERT_EQ(units.size(), 1u);
    InfantryUnit& walker = *units[0];
    ASSERT_EQ(walker.members[0].state, gOrderTypeTable.Row(4).walkAnimation);
    DrawFor(walker, 1000);
    platform::AdvanceManualClock(10 * 60 * 1000);
    const Watched w = DrawFor(walker, 1000);
    std::printf("drawn again after ten minutes: hip swing %.2f degrees in the first second\n", w.HipSwing());
    EXPECT_GT(w.HipSwing(), 15.0f);
}
