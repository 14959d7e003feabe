#include "VehicleFixture.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "map/MapFixture.h"
#include "models/BattleSound.h"

namespace {

class VehicleHooksTest : public VehicleFixture {
  protected:
    static int32_t EngineOf(int type)
    {
        const VehiclePartRecord* part =
            gVehiclePartTable.Find(static_cast<int32_t>(gVehicleTypeTable.Row(type).modelCode));
        return part ? part->engineSound : 0;
    }
    // The sound number of the engine event each side hears (-1: none posted for it).
    void HeardEngines(VehicleUnit& vehicle, bool moving, int32_t heard[2])
    {
        heard[0] = heard[1] = -1;
        const int32_t before = battle_->EventList().Count();
        vehicle.PostEngineSound(moving ? 1 : 0);
        for (int32_t i = before; i < battle_->EventList().Count(); ++i) {
            const auto* event = static_cast<const BattleEvent*>(battle_->EventList().GetAt(i));
            for (const SideNumber s : kSideNumbers)
                if (event->heard[s])
                    heard[s.Value()] = static_cast<int32_t>(event->soundNumber);
        }
    }
};

} // namespace

TEST_F(VehicleHooksTest, EachSideHearsTheEngineOfTheVehicleAsItKnowsIt)
{
    // Side 0 is the Axis, side 1 the Allies; a German vehicle is the Axis's own.
    const int believed = kOpelBlitz;
    ASSERT_NE(EngineOf(kPanzerIV), EngineOf(believed));
    ASSERT_NE(EngineOf(kSherman), EngineOf(believed));
    constexpr int32_t kIdle = 133;
    struct Case {
        int type;
        int force;
        uint32_t spotted; // how well the enemy has found the vehicle
        bool moving;
        int32_t axisHears;
        int32_t alliesHear;
    };
    const Case cases[] = {
        // Not found: the enemy hears no engine of a kind, its own side the true one.
        {kPanzerIV, kGermanForce, 0, true, EngineOf(kPanzerIV), 0},
        {kSherman, kUsForce, 0, true, 0, EngineOf(kSherman)},
        // Found but not identified: the enemy hears the type it takes the vehicle for.
        {kPanzerIV, kGermanForce, 2, true, EngineOf(kPanzerIV), EngineOf(believed)},
        {kSherman, kUsForce, 2, true, EngineOf(believed), EngineOf(kSherman)},
        // Standing: the idling engine, still nothing for an enemy that has not found it.
        {kPanzerIV, kGermanForce, 0, false, kIdle, 0},
        {kSherman, kUsForce, 0, false, 0, kIdle},
        {kSherman, kUsForce, 3, false, kIdle, kIdle},
    };
    for (const Case& c : cases) {
        VehicleUnit* vehicle = Make(c.type, c.force);
        vehicle->active = 1;
        vehicle->spottedLevel = c.spotted;
        for (uint32_t& type : vehicle->believedType)
            type = static_cast<uint32_t>(believed);
        // Under way in the minute: both sides get an event, found or not.
        vehicle->lastStep = 1;
        int32_t heard[2];
        HeardEngines(*vehicle, c.moving, heard);
        EXPECT_EQ(heard[0], c.axisHears) << "type " << c.type << " spotted " << c.spotted;
        EXPECT_EQ(heard[1], c.alliesHear) << "type " << c.type << " spotted " << c.spotted;
    }
}

// The engine runs on while the vehicle does: the minute posts its sound only when the vehicle
// starts or stops, and the replay keeps it going as a loop that follows the vehicle until the
// next engine sound of that vehicle takes its place.
TEST_F(VehicleHooksTest, TheEngineRunsAsALoopUntilTheVehiclesNextEngineSound)
{
    battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    VehicleUnit* tank = Make(kPanzerIV);
    tank->active = 1;
    tank->lastStep = 1;
    struct Step {
        bool moving;
        int32_t code;
    };
    for (const Step& s : {Step{true, 14}, Step{false, 3}, Step{true, 14}}) {
        SCOPED_TRACE(s.moving ? "moving" : "standing");
        const int32_t before = battle_->EventList().Count();
        tank->PostEngineSound(s.moving ? 1 : 0);
        ASSERT_GT(battle_->EventList().Count(), before);
        for (int32_t i = before; i < battle_->EventList().Count(); ++i) {
            const auto* event = static_cast<const BattleEvent*>(battle_->EventList().GetAt(i));
            EXPECT_EQ(event->sourceUnit, tank);
            EXPECT_EQ(event->soundCode, s.code);
            EXPECT_NE(event->playAlways, 0) << "an engine sound is a loop";
            // The replay plays what the viewing side (the Axis, the tank's own) hears.
            if (event->heard[kAxisSide])
                map.PlayBattleSound(*event);
        }
        EXPECT_EQ(map.OneShotSounds()->Count(), 0);
        ASSERT_EQ(map.PersistentSounds()->Count(), 1) << "the new engine sound replaces the old";
        const auto* loop = dynamic_cast<const BattleSoundB*>(map.PersistentSounds()->GetAt(0));
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->unit, tank);
        EXPECT_EQ(loop->Class(), s.code);
    }
}

TEST_F(VehicleHooksTest, EachSideRefillsItsSpecialRoundsByItsOwnSupplyLevel)
{
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.ordinaryRounds = 30;
    row.mgRounds = 12;
    row.flameRounds = 8;
    Operation operation;
    gOperation = &operation;
    // The operation keeps the levels by side byte: the Allies first, the Axis second.
    operation.supplyLevel[kAlliedByte] = 1;
    operation.supplyLevel[kAxisByte] = 3;
    struct Case {
        int force;
        uint8_t held;
        uint8_t expected[3];
    };
    const Case cases[] = {
        // Level 3 for the Axis: half the load back, at most three quarters held.
        {kGermanForce, 0, {15, 6, 4}},
        {kGermanForce, 4, {19, 9, 6}},
        // Level 1 for the Allies: three quarters back, up to the full load.
        {kUsForce, 0, {23, 9, 6}},
        {kUsForce, 4, {27, 12, 8}},
    };
    for (const Case& c : cases) {
        VehicleUnit* vehicle = Make(kTestType, c.force);
        for (uint16_t& count : vehicle->ammunition)
            count = 0;
        for (uint8_t& count : vehicle->specialRounds)
            count = c.held;
        vehicle->RefillAmmunition();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(vehicle->specialRounds[i], c.expected[i])
                << "force " << c.force << " held " << int(c.held) << " round " << i;
        int32_t total = 0;
        for (uint16_t count : vehicle->ammunition)
            total += count;
        EXPECT_GT(total, 0) << "the ordinary rounds come back too";
    }
    gOperation = nullptr;
}
