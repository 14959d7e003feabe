// What a shipped battle played computer against computer makes heard of its vehicles: each
// machine gun of a tank with two kinds of gun is heard as the gun that fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kShermanM4A1 = 20;
constexpr uint16_t kSmallArmsReportCode = 12;
// A small-arms shot is drawn a second after it is fired; its report is heard 24 steps after.
constexpr int32_t kShotDrawnAfter = 40;
constexpr int32_t kReportHeardAfter = 24;
// The reports of the .30 machine gun and of the .50.
constexpr uint32_t kThirtyFirst = 363, kThirtyLast = 366;
constexpr uint32_t kFiftyFirst = 472, kFiftyLast = 475;

bool IsShermanM4A1(const Unit* unit)
{
    return unit && unit->kind == Unit::kVehicle && unit->typeIndex == kShermanM4A1;
}

// The recorded states of one unit in the minute just computed, in step order.
std::vector<const UnitSnapshotData*> StatesOf(Battle& battle, const Unit* unit, std::vector<int32_t>* steps)
{
    std::vector<const UnitSnapshotData*> states;
    ObjectList& events = battle.EventList();
    for (int i = 0; i < events.Count(); ++i) {
        const auto* event = static_cast<const BattleEvent*>(events.GetAt(i));
        if (event->kind == BattleEvent::EventUnitState && event->snapshot.unit == unit) {
            states.push_back(&event->snapshot);
            steps->push_back(event->dueStep);
        }
    }
    return states;
}

// Which of an M4A1's guns fired a burst, told from the minute's own records: 0 the bow gun, 2 the
// .50, -1 when the records cannot tell. The bow gun bears only within 22.5 degrees of the hull's
// front and the gun beside the main gun only on the tank's own target; the .50 is served only
// with the hatches open. So a burst at another unit well off the hull's front is the .50's, and
// one at another unit ahead of the hull with the crew closed up is the bow gun's. The hull's
// facing, its hatches and its target are read where the state recorded before the burst still
// holds at the next record.
int MountOf(Battle& battle, const BattleEvent& shot)
{
    const int32_t step = shot.dueStep - kShotDrawnAfter;
    std::vector<int32_t> steps;
    const std::vector<const UnitSnapshotData*> states = StatesOf(battle, shot.shooter, &steps);
    std::vector<int32_t> targetSteps;
    const std::vector<const UnitSnapshotData*> targetStates = StatesOf(battle, shot.targetUnit, &targetSteps);
    const UnitSnapshotData* before = nullptr;
    const UnitSnapshotData* after = nullptr;
    for (size_t i = 0; i < states.size(); ++i) {
        if (steps[i] <= step)
            before = states[i];
        else if (!after)
            after = states[i];
    }
    const UnitSnapshotData* at = nullptr;
    for (size_t i = 0; i < targetStates.size(); ++i)
        if (targetSteps[i] <= step)
            at = targetStates[i];
    if (!before || !at || before->turnSpeed != 0.0f)
        return -1;
    if (after && (after->facing != before->facing ||
                  after->vehicle.buttonedUp != before->vehicle.buttonedUp || after->target != before->target))
        return -1;
    if (shot.targetUnit == before->target)
        return -1;
    const float offHull = RelativeBearing(before->facing, shot.x, shot.y, at->x, at->y, true);
    if (offHull > 25.0f)
        return 2;
    if (offHull < 15.0f && before->vehicle.buttonedUp)
        return 0;
    return -1;
}

// The M4A1's small-arms bursts at units in the minute just computed, each with the report posted
// from the same place at the same step and the gun that fired it.
struct Burst {
    int32_t step = 0;
    int mount = -1;
    uint32_t report = 0;
};

std::vector<Burst> ShermanBursts(Battle& battle)
{
    std::vector<Burst> bursts;
    ObjectList& events = battle.EventList();
    for (int i = 0; i < events.Count(); ++i) {
        const auto* shot = static_cast<const BattleEvent*>(events.GetAt(i));
        if (shot->kind != BattleEvent::EventShot || !IsShermanM4A1(shot->shooter) || !shot->targetUnit ||
            shot->spread == 0.0f)
            continue;
        const int32_t step = shot->dueStep - kShotDrawnAfter;
        // Two guns fired at the same step are heard from the same place: which report is whose
        // cannot be told.
        int together = 0;
        for (int j = 0; j < events.Count(); ++j) {
            const auto* other = static_cast<const BattleEvent*>(events.GetAt(j));
            if (other->kind == BattleEvent::EventShot && other->shooter == shot->shooter &&
                other->dueStep == shot->dueStep && other->spread != 0.0f)
                ++together;
        }
        if (together > 1)
            continue;
        for (int j = 0; j < events.Count(); ++j) {
            const auto* sound = static_cast<const BattleEvent*>(events.GetAt(j));
            if (sound->kind == BattleEvent::EventSound && sound->soundCode == kSmallArmsReportCode &&
                sound->dueStep == step + kReportHeardAfter && sound->x == shot->x && sound->y == shot->y) {
                bursts.push_back({step, MountOf(battle, *shot), sound->soundNumber});
                break;
            }
        }
    }
    return bursts;
}

} // namespace

class ShippedVehicleSoundsTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The shipped battle of that name loaded as the list starts it, every unit in plain sight,
    // the generator seeded after loading, and both sides set up by the computer.
    Battle* OpenAndSetUp(Game& game, const char* name, uint32_t seed)
    {
        const Shipped* found = nullptr;
        for (const Shipped& file : shipped_)
            if (file.file == name)
                found = &file;
        if (!found)
            return nullptr;
        Battle* battle = OpenAgainstTheComputerInPlainSight(game, found->path);
        if (!battle)
            return nullptr;
        game.SetScreenMode(kScreenModeNone);
        SeedRandom(seed);
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->LeaveSetup();
        return battle;
    }

    std::vector<Shipped> shipped_;
};

// The M4A1 carries a .30 in the bow, a .30 beside its gun and a .50 on the turret roof; each is
// heard as itself.
TEST_F(ShippedVehicleSoundsTest, AShermansFiftyIsHeardAsTheFiftyAndItsBowGunAsTheThirty)
{
    shipped_ = CopyShipped(programDir_.Path());
    Game& game = StartToMainScreen();
    Minimise();
    int fifties = 0;
    int bowGuns = 0;
    // The seeds are tried in turn, and their minutes played, until both guns have been heard often
    // enough; the .50 on the roof fires in only about one game in five, and its fifth burst may
    // take some 30 seeds.
    auto heardEnough = [&] { return fifties >= 5 && bowGuns >= 5; };
    for (uint32_t seed = 1; seed <= 40 && !heardEnough(); ++seed) {
        SCOPED_TRACE(seed);
        Battle* battle = OpenAndSetUp(game, "Ostrand Ridge", seed);
        ASSERT_NE(battle, nullptr);
        for (int turn = 1; turn <= 10 && !battle->IsOver() && !battle->endReport && !heardEnough(); ++turn) {
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            for (const Burst& burst : ShermanBursts(*battle)) {
                if (burst.mount == 2) {
                    ++fifties;
                    EXPECT_TRUE(burst.report >= kFiftyFirst && burst.report <= kFiftyLast)
                        << "the .50 fired at step " << burst.step << " of turn " << turn
                        << ", heard as sound " << burst.report;
                } else if (burst.mount == 0) {
                    ++bowGuns;
                    EXPECT_TRUE(burst.report >= kThirtyFirst && burst.report <= kThirtyLast)
                        << "the bow gun fired at step " << burst.step << " of turn " << turn
                        << ", heard as sound " << burst.report;
                }
            }
            EndTheComputedMinute(*battle);
        }
    }
    std::printf("M4A1 bursts told apart: %d of the .50, %d of the bow gun\n", fifties, bowGuns);
    EXPECT_GE(fifties, 5);
    EXPECT_GE(bowGuns, 5);
}
