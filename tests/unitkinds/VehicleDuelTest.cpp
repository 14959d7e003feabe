#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "tests/battle/BattleFixture.h"
#include "tests/unitkinds/ShippedVehicleTypes.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/UnitFactory.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kSeed = 53053;
constexpr int kAxisForce = 29;
constexpr int kAlliedForce = 0;

VehicleUnit* MakeTank(Battle& battle, int type, int force, float px, float py, float facing)
{
    auto* tank = new VehicleUnit();
    tank->InitialiseFromType(type, force, 3, px, py, facing);
    tank->active = 1;
    tank->spottedLevel = 3;
    battle.AddUnit(tank);
    return tank;
}

// What the minute recorded of one tank: its states, how far they took it and turned its
// turret, and the shots it fired.
struct TankRecord {
    int states = 0;
    float farthest = 0.0f;
    float turretSwing = 0.0f;
    int shots = 0;
};

TankRecord RecordOf(Battle& battle, Unit* tank, float startX, float startY, float startTurret)
{
    TankRecord record;
    for (int i = 0; i < battle.EventList().Count(); ++i) {
        const auto* event = static_cast<const BattleEvent*>(battle.EventList().GetAt(i));
        if (event->kind == BattleEvent::EventShot && event->shooter == tank)
            ++record.shots;
        if (event->kind != BattleEvent::EventUnitState || event->snapshot.unit != tank)
            continue;
        ++record.states;
        record.farthest =
            std::max(record.farthest, std::hypot(event->snapshot.x - startX, event->snapshot.y - startY));
        record.turretSwing =
            std::max(record.turretSwing, std::fabs(event->snapshot.vehicle.turretAngle - startTurret));
    }
    return record;
}

} // namespace

class VehicleDuelTest : public ::testing::Test {
  protected:
    Bytes Save(const TempDir& dir, Game& game)
    {
        return WrittenBytes(dir.File("duel.sav"), [&](FileStream& out) { game.WriteSavedGame(out); });
    }
    bool Load(const TempDir& dir, Game& game, const Bytes& bytes)
    {
        const std::string path = dir.File("duel-in.sav");
        WriteWholeFile(path, bytes);
        FileStream in;
        if (!in.OpenPath(path.c_str(), false, 0))
            return false;
        const bool read = game.ReadSavedGame(in);
        in.Close();
        return read;
    }
};

TEST_F(VehicleDuelTest, TwoTanksEngageEachOtherThroughAMinuteThatSavesAndReloadsAlike)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    TempDir dir;
    SeedRandom(kSeed);
    BattleFixture fixture(40, 40);
    RegisterUnitKinds();
    Battle& battle = *fixture.battle;
    battle.date = 4406;
    battle.inSetup = 0;
    battle.currentTurn = 2;
    battle.lastTurn = 10;
    battle.title.AssignCString("Two Hedges");

    // 600 m apart; the Sherman drives 60 m on while both engage.
    VehicleUnit* panzer = MakeTank(battle, kPanzerIV, kAxisForce, 100.0f, 400.0f, 20.0f);
    VehicleUnit* sherman = MakeTank(battle, kSherman, kAlliedForce, 700.0f, 400.0f, 180.0f);
    ASSERT_NE(panzer->side, sherman->side);
    sherman->waypointCount = 1;
    sherman->waypoints[0] = Waypoint{};
    sherman->waypoints[0].x = 640.0f;
    sherman->waypoints[0].y = 400.0f;
    sherman->waypoints[0].orderType = 4;
    panzer->turretAngle = 40.0f;
    panzer->target = sherman;
    sherman->target = panzer;
    panzer->ammunition[0] = panzer->ammunition[1] = 40;
    sherman->ammunition[0] = sherman->ammunition[1] = 40;

    battle.RunActionPhase(true, true);
    const TankRecord panzerRecord = RecordOf(battle, panzer, 100.0f, 400.0f, 40.0f);
    const TankRecord shermanRecord = RecordOf(battle, sherman, 700.0f, 400.0f, 0.0f);
    EXPECT_GT(shermanRecord.states, 1);
    EXPECT_GT(shermanRecord.farthest, 30.0f) << "the Sherman's drive";
    EXPECT_GT(panzerRecord.turretSwing, 30.0f) << "the Panzer lays its turret onto the Sherman";
    EXPECT_GT(panzerRecord.shots + shermanRecord.shots, 0) << "shots of the duel";
    std::printf("duel: %d events, shots %d and %d\n", battle.EventList().Count(), panzerRecord.shots,
                shermanRecord.shots);

    // The game saved at the end of the minute. A vehicle in play rolls its smoke height again
    // when it is read, so the comparison starts from the game read once, with the generator in
    // the same state for each reading.
    // The two tanks, and any crew that bailed out of one.
    const int unitsAtEnd = battle.UnitList().Count();
    ASSERT_GE(unitsAtEnd, 2);
    Game game;
    const Bytes atEnd = Save(dir, game);
    SeedRandom(kSeed);
    ASSERT_TRUE(Load(dir, game, atEnd));
    fixture.battle = nullptr;
    ASSERT_NE(gBattle, nullptr);
    ASSERT_EQ(gBattle->UnitList().Count(), unitsAtEnd);
    const Bytes first = Save(dir, game);
    SeedRandom(kSeed);
    ASSERT_TRUE(Load(dir, game, first));
    // From here the game owns the battle it read.
    fixture.battle = nullptr;
    const Bytes second = Save(dir, game);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first);

    UnregisterUnitKinds();
}
