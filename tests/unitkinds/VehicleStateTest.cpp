#include <cstdio>
#include <vector>

#include "VehicleFixture.h"
#include "battle/BattleEvent.h"
#include "battle/InstalledShell.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "units/CycleRules.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Stands in for the shell and counts the main-gun questions.
class QuestionShell : public InstalledShell {
  public:
    void AskMainGunEngagement(Unit* vehicle) override
    {
        asked = vehicle;
        ++questions;
    }
    void PlayBattleSound(const BattleEvent& event, Battlefield*) override
    {
        played.push_back({event.soundNumber, event.soundCode, event.sidePosition[kAxisSide][0],
                          event.sidePosition[kAxisSide][1]});
    }
    Unit* asked = nullptr;
    int questions = 0;
    struct Played {
        uint32_t number;
        uint16_t code;
        float x, y;
    };
    std::vector<Played> played;
};

class VehicleStateTest : public VehicleFixture {
  protected:
    QuestionShell shell_;
};

// Whether the main gun engages what it is given. Against anything that is no vehicle, by a vehicle
// that has a machine gun to turn to, the player's fire order goes the battle's main-gun option's
// way, and with the option off the player is asked; nothing in the game turns the option off, so
// this is the one place that does. The unit's own choice, the computer's orders, smoke, vehicles,
// men already out of the battle and a vehicle with no machine gun always take the gun.
TEST_F(VehicleStateTest, TheMainGunTakesOnWhatIsNoVehicleByTheOptionOrAsks)
{
    VehicleTypeRecord& bare = TestType(kPanzerIV);
    bare.mg1SmallArm = kNoSmallArm;
    bare.mg2SmallArm = kNoSmallArm;
    bare.mg3SmallArm = kNoSmallArm;
    enum Shooter { kTank, kTankWithoutMachineGuns, kTruck };
    enum Aim { kMen, kMenOutOfTheBattle, kEnemyTank, kGround };
    struct Case {
        const char* what;
        uint8_t option;
        Shooter shooter;
        Aim aim;
        int32_t smoke;
        int32_t mode;
        uint8_t engage;
        int asked;
    };
    const Case cases[] = {
        {"men, option on", 1, kTank, kMen, 0, 0, 1, 0},
        {"men, option off", 0, kTank, kMen, 0, 0, 0, 1},
        {"ground, option on", 1, kTank, kGround, 0, 0, 1, 0},
        {"ground, option off", 0, kTank, kGround, 0, 0, 0, 1},
        {"men out of the battle", 0, kTank, kMenOutOfTheBattle, 0, 0, 1, 0},
        {"a vehicle", 0, kTank, kEnemyTank, 0, 0, 1, 0},
        {"the unit's own choice", 0, kTank, kMen, 0, 1, 1, 0},
        {"the computer's order", 0, kTank, kMen, 0, 2, 1, 0},
        {"smoke on the ground", 0, kTank, kGround, 1, 0, 1, 0},
        {"no machine gun", 0, kTankWithoutMachineGuns, kMen, 0, 0, 1, 0},
        {"no main gun", 1, kTruck, kMen, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int type = c.shooter == kTank ? kPanzerIV : c.shooter == kTruck ? kOpelBlitz : kTestType;
        VehicleUnit* vehicle = Make(type);
        Unit* aim = nullptr;
        if (c.aim == kEnemyTank) {
            aim = Make(kSherman, kUsForce, vehicle->x + 200.0f, vehicle->y + 200.0f);
        } else if (c.aim != kGround) {
            InfantryUnit* men = MakeTeam(6, 2, vehicle->x + 200.0f, vehicle->y + 200.0f);
            men->side = SideByte(vehicle->side.IsAxis() ? 0 : 1);
            if (c.aim == kMenOutOfTheBattle)
                men->Deactivate();
            aim = men;
        }
        ASSERT_EQ(aim == nullptr || aim->active != 0, c.aim != kMenOutOfTheBattle);
        battle_->mainGunOption = c.option;
        shell_.asked = nullptr;
        shell_.questions = 0;
        vehicle->SetTarget(aim, vehicle->x + 200.0f, vehicle->y + 200.0f, c.smoke, c.mode);
        if (c.shooter != kTruck) {
            ASSERT_EQ(vehicle->target, aim);
            ASSERT_EQ(vehicle->areaTarget != 0, c.aim == kGround);
        }
        EXPECT_EQ(vehicle->engage, c.engage);
        EXPECT_EQ(shell_.questions, c.asked);
        EXPECT_EQ(shell_.asked, c.asked ? vehicle : nullptr);
    }
}

TEST_F(VehicleStateTest, EffectiveAndSeenOnlyWhileIntact)
{
    VehicleUnit* tank = Make(kPanzerIV);
    EXPECT_TRUE(tank->IsEffective());
    tank->disabledMarker = 0;
    EXPECT_FALSE(tank->IsEffective());
    EXPECT_FALSE(tank->IsSeenByViewer());
}

TEST_F(VehicleStateTest, ClosingTheHatchesHoldsThemShutForAWhile)
{
    VehicleUnit* halftrack = Make(6);
    const bool opens = halftrack->CanUseTopWeapon(nullptr);
    halftrack->ToggleHatch(true, 10.0f);
    if (opens) {
        EXPECT_EQ(halftrack->buttonedUp, 1);
        EXPECT_GE(halftrack->hatchTime, static_cast<int32_t>(0.7f * 40.0f * 10.0f));
        EXPECT_LE(halftrack->hatchTime, static_cast<int32_t>(2.0f * 40.0f * 10.0f) + 1);
        bool buttoned = false;
        halftrack->CanUseTopWeapon(&buttoned);
        EXPECT_TRUE(buttoned);
    } else {
        EXPECT_EQ(halftrack->buttonedUp, 0);
    }
}

// The orders menu offers the hatch row (code 49, Z) only to a vehicle whose hatches the row
// opens or closes: every type of the game's data, the lorries and the pillbox (no crew position
// open to the air) among them, as the menu's action toggles it.
TEST_F(VehicleStateTest, TheHatchRowIsOfferedOnlyWhereItOpensOrClosesTheHatches)
{
    int offered = 0, refused = 0;
    for (int type = 0; type < gVehicleTypeTable.Count(); ++type) {
        if (type == kTestType || gVehicleTypeTable.Row(type).name[0] == 0)
            continue;
        VehicleUnit* vehicle = Make(type);
        SCOPED_TRACE(gVehicleTypeTable.Row(type).name);
        const bool row = vehicle->IsCommandAllowed(49);
        const uint8_t before = vehicle->buttonedUp;
        vehicle->ToggleHatch(false, 60.0f);
        EXPECT_EQ(row, vehicle->buttonedUp != before);
        (row ? offered : refused) += 1;
        vehicle->active = 0;
    }
    std::printf("the hatch row: offered to %d vehicle types, refused to %d\n", offered, refused);
    for (int type : {kOpelBlitz, kCckw, kGenericTruck, kPillbox}) {
        SCOPED_TRACE(gVehicleTypeTable.Row(type).name);
        EXPECT_FALSE(Make(type)->IsCommandAllowed(49));
    }
    EXPECT_TRUE(Make(kSherman)->IsCommandAllowed(49));
}

TEST_F(VehicleStateTest, TracksTurnAgainstEachOtherOnlyForTrackedVehicles)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->speed = 0.1f;
    tank->turnSpeed = 1.0f;
    tank->lastStep = 0;
    tank->AdvanceMotion(1, 1, 1);
    // The left track runs slower than the right one when turning left.
    EXPECT_LT(tank->trackPhases[0], tank->trackPhases[1]);
    VehicleUnit* truck = Make(kOpelBlitz);
    truck->speed = 0.1f;
    truck->turnSpeed = 1.0f;
    truck->AdvanceMotion(1, 1, 1);
    EXPECT_FLOAT_EQ(truck->trackPhases[0], truck->trackPhases[1]);
    for (int i = 0; i < 2000; ++i)
        truck->AdvanceMotion(2 + i, 2 + i, 1);
    EXPECT_LE(truck->trackPhases[0], 100.0f);
    EXPECT_GE(truck->trackPhases[0], -100.0f);
}

TEST_F(VehicleStateTest, SlowingForTheOnlyWaypointInsideTheTurningCircle)
{
    VehicleUnit* tank = Make(kPanzerIV, kGermanForce, 100.0f, 100.0f);
    tank->facing = 0.0f;
    tank->speed = 0.3f;
    tank->waypointCount = 1;
    tank->waypoints[0].x = 100.0f;
    tank->waypoints[0].y = 102.0f;
    tank->waypoints[0].orderType = 4;
    gVehicleRouteChanged = false;
    tank->SlowForTurn();
    EXPECT_LT(tank->speed, 0.3f);
    EXPECT_TRUE(gVehicleRouteChanged);
}

TEST_F(VehicleStateTest, CrewFiguresByPeriodAndTier)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->InitialiseForType();
    const uint32_t base = 500000u + 100u * static_cast<uint32_t>(tank->periodIndex);
    EXPECT_EQ(tank->crewFigureNumbers[1] % 10, 5u);
    EXPECT_GE(tank->crewFigureNumbers[0], base);
    EXPECT_LT(tank->crewFigureNumbers[0], base + 30u);
}

TEST_F(VehicleStateTest, CrewFiguresByThePeriodDatesAndTheTypesDress)
{
    struct Case {
        int16_t firstDate;
        int16_t secondDate;
        int32_t battleDate;
        uint32_t flags;
        // The figure column: the first period date at or after the battle's (or 0), else 2.
        uint32_t column;
    };
    for (const Case& c :
         {Case{4306, 4410, 4301, 0, 0}, Case{4306, 4410, 4306, 0, 0}, Case{4306, 4410, 4401, 0, 1},
          Case{4306, 4410, 4501, 0, 2}, Case{0, 4410, 4501, 0, 0}, Case{4306, 0, 4501, 0, 1},
          Case{4306, 4410, 4401, 0x2000, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << c.firstDate << " " << c.secondDate << " " << c.battleDate << " " << c.flags);
        battle_->date = c.battleDate;
        TestType(kPanzerIV).flags = c.flags;
        VehicleUnit* tank = Make(kTestType);
        UnitPeriodRecord& period = TestRow(gUnitPeriodTable, tank->periodIndex);
        period.date[0] = c.firstDate;
        period.date[1] = c.secondDate;
        tank->InitialiseForType();
        const uint32_t base = 500000u + 100u * static_cast<uint32_t>(tank->periodIndex) + 10u * c.column;
        // An armed tank that leads no one is of tier 1: its crew wear the ordinary figures, or,
        // for a type that dresses its crew as the force, the figures of its tier and the first.
        const uint32_t tier = static_cast<uint32_t>(tank->GetCommandTier());
        ASSERT_EQ(tier, 1u);
        if (c.flags) {
            EXPECT_EQ(tank->crewFigureNumbers[0], base + tier);
            EXPECT_EQ(tank->crewFigureNumbers[1], base + 1);
        } else {
            EXPECT_EQ(tank->crewFigureNumbers[0], base + 5);
            EXPECT_EQ(tank->crewFigureNumbers[1], base + 5);
        }
    }
}

TEST_F(VehicleStateTest, AvailabilityByTheScenariosRaritySetting)
{
    // The rarity setting (the battle byte) decides: 2 no rarity, 1 the per-battle byte's entry of
    // the date table, otherwise the type's dates. The scenario class has no say in it.
    TestType(kPanzerIV).perBattle = 16;
    VehicleUnit* tank = Make(kTestType);
    const float perBattle = DateTableFactor(16);
    battle_->battleByte = 0;
    battle_->scenarioClass = 0;
    const float byDates = tank->GetAvailabilityFactor();
    ASSERT_NE(perBattle, 1.0f);
    ASSERT_NE(byDates, 1.0f);
    ASSERT_NE(byDates, perBattle);
    struct Case {
        int32_t setting;
        int32_t scenarioClass;
        float factor;
    };
    for (const Case& c : {Case{2, 0, 1.0f}, Case{1, 0, perBattle}, Case{0, 2, byDates}, Case{0, 1, byDates},
                          Case{2, 1, 1.0f}, Case{1, 2, perBattle}}) {
        battle_->battleByte = c.setting;
        battle_->scenarioClass = c.scenarioClass;
        EXPECT_FLOAT_EQ(tank->GetAvailabilityFactor(), c.factor)
            << "setting " << c.setting << " class " << c.scenarioClass;
    }
    // Without a scenario there is no rarity.
    gBattle = nullptr;
    EXPECT_EQ(tank->GetAvailabilityFactor(), 1.0f);
    gBattle = battle_.get();
}

// Read from the packed rows on the battle's date (June 1944): a panzer division has its tanks
// readily, an infantry division less so, and any other force hardly ever.
TEST_F(VehicleStateTest, AvailabilityFollowsTheForcesRowsOfThePackedType)
{
    battle_->battleByte = 0;
    const struct {
        int type;
        int force;
        float factor;
    } cases[] = {
        {kPanzerIV, 30, 0.95f},       // panzer division, long in service
        {kPanzerIV, 29, 1.4f},        // infantry division
        {kPanzerIV, 31, 1.8f},        // parachute troops
        {kPanzerIV, kUsForce, 10.0f}, // the last row, for any other force: it hardly had the type
        {kSherman, kUsForce, 1.05f},  // tank battalions attached to infantry
        {kSherman, 1, 0.9f},          // armored division
        {kOpelBlitz, 31, 0.9f},       // a truck every force has (row for any force)
        {kOpelBlitz, kUsForce, 0.9f},
    };
    for (const auto& c : cases) {
        VehicleUnit* v = Make(c.type, c.force);
        EXPECT_FLOAT_EQ(v->GetAvailabilityFactor(), c.factor) << "type " << c.type << " force " << c.force;
    }
}

// The first enabled row whose force and region fit counts; a row that is off, or for another force
// or region, is passed over.
TEST_F(VehicleStateTest, AvailabilityTakesTheFirstFittingRow)
{
    battle_->battleByte = 0;
    battle_->mapValue = 2;
    VehicleTypeRecord& row = TestType(kPanzerIV);
    row.firstDate = 4406; // this month: entry 0 of each table
    std::fill(std::begin(row.availability), std::end(row.availability), uint8_t{3});
    auto set = [](uint8_t& enabled, uint8_t& region, uint16_t& force, uint8_t* months, int on, int r, int f,
                  uint8_t cls) {
        enabled = static_cast<uint8_t>(on);
        region = static_cast<uint8_t>(r);
        force = static_cast<uint16_t>(f);
        std::fill(months, months + 48, cls);
    };
    set(row.availRow1Enabled, row.availRow1Region, row.availRow1Force, row.availRow1Months, 0, 4, 51, 5);
    set(row.availRow2Enabled, row.availRow2Region, row.availRow2Force, row.availRow2Months, 1, 1, 51, 6);
    set(row.availRow3Enabled, row.availRow3Region, row.availRow3Force, row.availRow3Months, 1, 2, 30, 7);
    set(row.availRow4Enabled, row.availRow4Region, row.availRow4Force, row.availRow4Months, 1, 4, 29, 8);
    set(row.availRow5Enabled, row.availRow5Region, row.availRow5Force, row.availRow5Months, 1, 2, 51, 9);
    const struct {
        int force;
        float factor;
    } cases[] = {
        {30, DateTableFactor(7)}, // row 3: its force, its region
        {29, DateTableFactor(8)}, // row 4: any region
        {31, DateTableFactor(9)}, // row 5: any force in region 2
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Make(kTestType, c.force)->GetAvailabilityFactor(), c.factor) << "force " << c.force;

    battle_->mapValue = 3; // only row 4 holds outside regions 1 and 2
    EXPECT_FLOAT_EQ(Make(kTestType, 31)->GetAvailabilityFactor(), DateTableFactor(3)); // the own table
    EXPECT_FLOAT_EQ(Make(kTestType, 29)->GetAvailabilityFactor(), DateTableFactor(8));
}

TEST_F(VehicleStateTest, HatchesAreHeardAtOnceOutsideTheMinuteAndRecordedInIt)
{
    VehicleUnit* tank = Make(kPanzerIV);
    // The crew can reach its hatches only where the model has a mount outside.
    gVehiclePartTable.FindMutable(static_cast<int32_t>(tank->Type().modelCode))->exposedMount = 1;
    ASSERT_EQ(tank->GetArmorCoverage(2), 0);
    tank->buttonedUp = 0;
    battle_->computing = 0;
    const int32_t eventsBefore = battle_->EventList().Count();
    tank->ToggleHatch(false, 1.0f);
    EXPECT_EQ(tank->buttonedUp, 1);
    tank->ToggleHatch(false, 1.0f);
    EXPECT_EQ(tank->buttonedUp, 0);
    ASSERT_EQ(shell_.played.size(), 2u);
    EXPECT_EQ(shell_.played[0].number, 702u) << "closing";
    EXPECT_EQ(shell_.played[1].number, 701u) << "opening";
    EXPECT_EQ(shell_.played[0].code, 7);
    EXPECT_FLOAT_EQ(shell_.played[0].x, tank->x) << "where the viewer sees the vehicle";
    EXPECT_FLOAT_EQ(shell_.played[0].y, tank->y);
    EXPECT_EQ(battle_->EventList().Count(), eventsBefore) << "nothing for the replay";

    battle_->computing = 1;
    tank->ToggleHatch(false, 1.0f);
    EXPECT_EQ(shell_.played.size(), 2u) << "the replay plays it";
    ASSERT_EQ(battle_->EventList().Count(), eventsBefore + 1);
    const auto* event = static_cast<const BattleEvent*>(battle_->EventList().GetAt(eventsBefore));
    EXPECT_EQ(event->kind, BattleEvent::EventSound);
    EXPECT_EQ(event->soundNumber, 702u);
}

TEST_F(VehicleStateTest, AGunThatStopsToFirePutsTheCrewInItsFiringPosture)
{
    struct Case {
        int type;
        int32_t mode;
    };
    // A tank gun (weapon kind 2) takes mode 3; a truck without a gun keeps its figures' state.
    for (const Case& c : {Case{kPanzerIV, 3}, Case{kOpelBlitz, 1}}) {
        VehicleUnit* v = Make(c.type);
        v->SetActionMode(1);
        v->SetWeaponMode();
        for (const MemberRecord& member : v->members)
            EXPECT_EQ(static_cast<int32_t>(member.state), c.mode) << c.type;
    }
}

TEST_F(VehicleStateTest, DeactivatingPutsEveryMemberEntryBackToTwo)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->SetActionMode(3);
    tank->Deactivate();
    for (const MemberRecord& member : tank->members)
        EXPECT_EQ(member.state, 2u);
}

TEST_F(VehicleStateTest, ACommandVehicleDrawsItsFirstAndThirdRatingsFromItsQuality)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->leadership = 0xFF;
    tank->MakeCommandVehicle(false);
    EXPECT_EQ(tank->commandVehicle, 1);
    EXPECT_EQ(tank->leadership, 0) << "without the roll every rating is cleared";
    for (uint32_t seed : {1u, 2u, 3u, 77u}) {
        tank->leadership = 0xFF;
        SeedRandom(seed);
        const int32_t first = RollSmallCount(tank->quality, 0);
        const int32_t third = RollSmallCount(tank->quality, 0);
        const uint32_t after = gRandom.State();
        SeedRandom(seed);
        tank->MakeCommandVehicle(true);
        EXPECT_EQ(tank->leadership, first | (third << 4)) << seed;
        EXPECT_EQ(gRandom.State(), after) << "two draws, nothing more";
        EXPECT_TRUE(tank->IsHeadquarters(nullptr));
    }
}

TEST_F(VehicleStateTest, ASmokeScreenOrderFiresSmokeOrNothing)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->smokeFire = 1;
    tank->ammunition[5] = 3;
    EXPECT_EQ(tank->ChooseAmmunition(nullptr, 1), 5);
    tank->ammunition[5] = 0;
    EXPECT_EQ(tank->ChooseAmmunition(nullptr, 1), Unit::kNoRound);
    // Not a smoke order, or asked about a unit: the usual choice.
    tank->smokeFire = 0;
    EXPECT_NE(tank->ChooseAmmunition(nullptr, 1), 5);
    tank->smokeFire = 1;
    tank->ammunition[5] = 3;
    EXPECT_NE(tank->ChooseAmmunition(nullptr, 0), 5);
}

} // namespace
