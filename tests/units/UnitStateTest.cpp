/*
 * Checks what a unit reports about itself, such as morale, visibility and men left, and how it
 * picks targets, aims and loads ammunition. The tests set fields on a TestUnit, call the method
 * under test and compare numbers, so a moved threshold shows as a failed case. Those that need a
 * battle, game or operation point the matching globals at a local object first and set them back
 * to null before that object goes out of scope. The ammunition tests load the game data tables
 * before touching any type row and free them at the end.
 */
#include <gtest/gtest.h>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"
#include "units/weapons/WeaponRounds.h"

TEST(UnitState, MoraleStateFromStress)
{
    struct Case {
        float stress;
        int state;
    };
    // The cases sit on both sides of most bounds, and a bound belongs to the higher state: 9.99 is
    // still state 0 while 10 is state 1, and 349.9 is state 4 while 350 is state 5. State 7 has no
    // upper bound here, as 1500 shows.
    const Case cases[] = {{0, 0},      {9.99f, 0}, {10, 1},     {29.9f, 1},  {30, 2},
                          {60, 3},     {99.9f, 3}, {100, 4},    {349.9f, 4}, {350, 5},
                          {599.9f, 5}, {600, 6},   {899.9f, 6}, {900, 7},    {1500, 7}};
    for (const Case& c : cases) {
        TestUnit unit;
        unit.stress = c.stress;
        EXPECT_EQ(unit.GetMoraleState(), c.state) << c.stress;
    }
}

TEST(UnitState, ActiveOnlyWhenIdentifiedAndNotLost)
{
    TestUnit unit;
    unit.spottedLevel = 2;
    EXPECT_TRUE(unit.IsActive());
    unit.spottedLevel = 1;
    EXPECT_FALSE(unit.IsActive());
    // A high level is set first, so that the lost contact alone can turn the answer to false. The
    // same care is taken below, where contactLost goes back to 0 before removed is tried.
    unit.spottedLevel = 5;
    unit.contactLost = 1;
    EXPECT_FALSE(unit.IsActive());
    unit.contactLost = 0;
    unit.removed = 2;
    EXPECT_FALSE(unit.IsActive());
}

TEST(UnitState, VisibleStatusOfOwnAndEnemyUnits)
{
    Game game;
    // Both globals must point at the same game, since the local side chosen here decides which
    // unit counts as the player's own.
    gGame = &game;
    gGameContext = &game;
    game.SetLocalSide(0);
    TestUnit own;
    own.side = SideByte(1); // side byte 1 is the player of local side 0
    own.spottedLevel = 1;
    TestUnit enemy;
    enemy.side = SideByte(0);
    enemy.spottedLevel = 3;
    // A unit of the viewer's side has status 5 whatever its spotted level, here 1. An enemy shows
    // its spotted level, here 3.
    EXPECT_EQ(own.GetVisibleStatus(false), 5);
    EXPECT_EQ(enemy.GetVisibleStatus(false), 3);
    // Asked for the other side, the roles swap: the unit with side byte 0 is now the viewer's own
    // and gives 5, and the other falls back to its level 1. The query must leave the game's local
    // side unchanged, which is checked after it.
    EXPECT_EQ(enemy.GetVisibleStatusFor(kAlliedByte, false), 5);
    EXPECT_EQ(own.GetVisibleStatusFor(kAlliedByte, false), 1);
    EXPECT_EQ(game.LocalSide(), 0);
    enemy.contactLost = 1;
    // A lost contact has status 0 unless the argument is true, which brings back the last level,
    // 3. Once refound is set even true gives 0.
    EXPECT_EQ(enemy.GetVisibleStatus(false), 0);
    EXPECT_EQ(enemy.GetVisibleStatus(true), 3);
    enemy.refound = 1;
    EXPECT_EQ(enemy.GetVisibleStatus(true), 0);
    // Removal outranks ownership: the player's own unit drops from 5 to 0.
    own.removed = 1;
    EXPECT_EQ(own.GetVisibleStatus(true), 0);
    gGame = nullptr;
    gGameContext = nullptr;
}

TEST(UnitState, SeenByViewerOnlyForTheLocalPlayersSteadyUnits)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    // A new Game has no side chosen yet.
    game.SetLocalSide(0);
    TestUnit unit;
    unit.side = SideByte(1);
    unit.active = 1;
    EXPECT_TRUE(unit.IsSeenByViewer());
    // 350 is the lowest stress of morale state 5, so the player's own active unit stops being seen
    // exactly at that step.
    unit.stress = 350;
    EXPECT_FALSE(unit.IsSeenByViewer());
    unit.stress = 0;
    // Own orders going up to the TCP/IP peer.
    game.SetPlayKind(kPlayNetwork);
    // Only the network state differs between the next two checks: 7 hides the unit and 6 shows it
    // again.
    game.SetNetworkState(7);
    EXPECT_FALSE(unit.IsSeenByViewer());
    game.SetNetworkState(6);
    EXPECT_TRUE(unit.IsSeenByViewer());
    // Network play is ended first, so that the change of side is the only reason left for the
    // false answer.
    game.SetPlayKind(kPlayOneMachine);
    unit.side = SideByte(0);
    EXPECT_FALSE(unit.IsSeenByViewer());
    gGame = nullptr;
    gGameContext = nullptr;
}

TEST(UnitState, MenFractionAndStartingMen)
{
    TestUnit unit;
    unit.men = 4;
    unit.casualties = 1;
    // The starting strength is not reduced by losses, and asking for it must not change the
    // casualty count either.
    EXPECT_EQ(unit.GetStartingMen(), 4);
    EXPECT_EQ(unit.casualties, 1);
    // One man of four is lost: 3 / 4 = 0.75.
    EXPECT_FLOAT_EQ(unit.GetRemainingMenFraction(), 0.75f);
    // casualties is still 1, so the two counts together exceed the 4 men. The fraction stops at
    // exactly 0 and does not go negative.
    unit.recordedCasualties = 4;
    EXPECT_EQ(unit.GetRemainingMenFraction(), 0.0f);
}

TEST(UnitState, FormationWordPacksThreeNumbers)
{
    TestUnit unit;
    // 1023 fills ten bits and 2047 fills eleven. With the bits of both fields all set, a mask that
    // is too narrow or a shift that overlaps would change one of the three numbers read back.
    unit.SetFormationWord(1023, 2047, 5);
    EXPECT_EQ(unit.GetFormationTopNumber(), 1023u);
    EXPECT_EQ(unit.GetFormationNumber(), 2047u);
    EXPECT_EQ(unit.GetFormationLowNumber(), 5u);
}

// The choice goes to the highest score among the candidates, but an old target that is still a
// candidate beats a better score. The units are given a side, made active and spotted at level 3,
// because otherwise they would not qualify.
TEST(UnitState, ChooseTargetKeepsTheOldTargetWhileItIsACandidate)
{
    Battle battle;
    gBattle = &battle;
    auto* shooter = new TestUnit;
    shooter->side = SideByte(1);
    auto* weak = new TestUnit;
    auto* strong = new TestUnit(Unit::kVehicle);
    auto* fort = new TestUnit(Unit::kFortification);
    for (TestUnit* enemy : {weak, strong, fort}) {
        enemy->side = SideByte(0);
        enemy->active = 1;
        enemy->spottedLevel = 3;
    }
    for (TestUnit* unit : {shooter, weak, strong, fort})
        battle.AddUnit(unit);
    // Scores come from this function instead of the game's own rating, so the winner is known in
    // advance: strong has 9, the others 2.
    shooter->scoreOf = [&](Unit* other) { return other == strong ? 9.0f : 2.0f; };

    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, strong);
    EXPECT_EQ(shooter->orderedTarget, strong);

    // weak scores 2 against 9 and is still kept, which shows that the scores are not compared
    // again while the old target qualifies.
    shooter->target = weak;
    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, weak);

    // Once the old target is no candidate the best one is taken.
    weak->spottedLevel = 1;
    // At spotted level 1 a unit is no longer active, as ActiveOnlyWhenIdentifiedAndNotLost checks,
    // so weak drops out and strong wins.
    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, strong);

    // A score of 0 makes a unit no candidate at all. The old target strong is not kept either, and
    // the target becomes null.
    shooter->scoreOf = [](Unit*) { return 0.0f; };
    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, nullptr);
    gBattle = nullptr;
}

TEST(UnitState, ChooseTargetPassesOverEnemiesBeyondTheWeaponsReach)
{
    Battle battle;
    gBattle = &battle;
    auto* shooter = new TestUnit;
    shooter->side = SideByte(1);
    // The limit is 1.5 times this reach, 150. One enemy at 149 and one at 151 stand just inside
    // and just outside it, and the better score of the far one must not help it.
    shooter->weaponRange = 100.0f;
    auto* near = new TestUnit;
    auto* far = new TestUnit;
    far->x = 151.0f;
    near->x = 149.0f;
    for (TestUnit* enemy : {near, far}) {
        enemy->side = SideByte(0);
        enemy->active = 1;
        enemy->spottedLevel = 3;
    }
    for (TestUnit* unit : {shooter, near, far})
        battle.AddUnit(unit);
    shooter->scoreOf = [&](Unit* other) { return other == far ? 9.0f : 2.0f; };
    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, near) << "within 1.5 times the reach";
    far->x = 140.0f;
    // Without this the earlier choice would be kept, since near is still a candidate, and the test
    // would say nothing about the distance.
    shooter->target = nullptr;
    shooter->ChooseTarget();
    EXPECT_EQ(shooter->target, far);
    gBattle = nullptr;
}

TEST(UnitState, TargetPositionFromTheTargetOrTheAreaPoint)
{
    TestUnit unit;
    float x = -1, y = -1, z = -1;
    // With neither a target nor an area point the call fails and leaves the caller's values as
    // they were, so x is still -1.
    EXPECT_FALSE(unit.GetTargetPosition(&x, &y, &z));
    EXPECT_EQ(x, -1);
    unit.areaTarget = 1;
    unit.areaX = 30;
    unit.areaY = 40;
    // A null pointer is allowed for a coordinate the caller does not want.
    EXPECT_TRUE(unit.GetTargetPosition(&x, &y, nullptr));
    EXPECT_EQ(x, 30);
    TestUnit other;
    other.x = 5;
    other.y = 6;
    // areaTarget is still 1, but a target unit comes before the area point: y becomes 6, not 40.
    unit.target = &other;
    EXPECT_TRUE(unit.GetTargetPosition(&x, &y, &z));
    EXPECT_EQ(y, 6);
}

TEST(UnitState, ScarceSupplyGivesBackAnEighthOfTheLoad)
{
    ASSERT_TRUE(LoadGameDataTables());
    // An infantry type with a basic load and a weapon of its own.
    int type = -1;
    // The first type with a load of exactly 100 is preferred. Failing that, any load above 40 will
    // do: even an eighth of 41 is 5 whole rounds, so the check for a total above zero stays
    // meaningful.
    for (int i = 0; i < gInfantryTypeTable.Count() && type < 0; ++i)
        if (gInfantryTypeTable.Row(i).load == 100)
            type = i;
    if (type < 0) {
        for (int i = 0; i < gInfantryTypeTable.Count() && type < 0; ++i)
            if (gInfantryTypeTable.Row(i).load > 40)
                type = i;
    }
    ASSERT_GE(type, 0);
    const int load = gInfantryTypeTable.Row(type).load;
    Operation operation;
    gOperation = &operation;
    SeedRandom(7);
    // The operation keeps the levels by side byte: an Axis unit (side byte set) reads the second,
    // an Allied one the first; the other side's level is full supply.
    for (uint8_t sideByte : {uint8_t(1), uint8_t(0)}) {
        for (int level = 0; level <= 5; ++level) {
            TestUnit unit;
            unit.side = SideByte(sideByte);
            unit.typeIndex = type;
            operation.supplyLevel[SideByte(sideByte)] = level;
            // If the refill read the wrong side's level it would give a full load and break the
            // limit below for levels 1 to 5.
            operation.supplyLevel[SideByte(sideByte).Other()] = 0;
            unit.RefillAmmunition();
            int total = 0;
            for (uint16_t count : unit.ammunition)
                total += count;
            // The share of the load allowed at each supply level. With a load of 100, level 5
            // allows 0.125 x 100 = 12.5, cut to 12 rounds summed over the ammunition kinds. The
            // total is checked as an upper limit, not as an exact number.
            static const float kAdd[6] = {1.0f, 0.75f, 0.55f, 0.4f, 0.25f, 0.125f};
            EXPECT_LE(total, static_cast<int>(kAdd[level] * load)) << level << " side byte " << int(sideByte);
            EXPECT_GT(total, 0) << level;
        }
    }
    gOperation = nullptr;
    FreeGameDataTables();
}

TEST(UnitState, FreshLoadoutFillsTheWholeLoad)
{
    ASSERT_TRUE(LoadGameDataTables());
    int checked = 0;
    for (int i = 0; i < gInfantryTypeTable.Count() && checked < 50; ++i) {
        const InfantryTypeRecord& type = gInfantryTypeTable.Row(i);
        // A type without a load has nothing to share out, so it is passed over and does not count
        // towards the 50 checked.
        if (type.load <= 0)
            continue;
        TestUnit unit;
        unit.typeIndex = i;
        uint16_t counts[Unit::kAmmoTypes];
        unit.GetAmmoLoadout(counts, nullptr, 0);
        int total = 0;
        for (uint16_t count : counts)
            total += count;
        EXPECT_EQ(total, type.load) << "type " << i;
        ++checked;
    }
    // Without this the test would also pass if no type had a load.
    EXPECT_GT(checked, 0);
    FreeGameDataTables();
}

TEST(UnitState, AFreshLoadoutHoldsSixtyToSeventyRoundsOfKindOneAtMost)
{
    // Unless the weapon's load is all of round kind 1 (share 100) or its rated rounds take the
    // whole load (class 7), kind 1 with the rated rounds (kind 2) taken from it comes to at most
    // 60 + RandomInt(11) rounds; kind 0 holds what is left of the load.
    ASSERT_TRUE(LoadGameDataTables());
    SeedRandom(11);
    int capped = 0;
    for (int i = 0; i < gVehicleTypeTable.Count(); ++i) {
        const VehicleTypeRecord& type = gVehicleTypeTable.Row(i);
        const int32_t weapon = static_cast<int32_t>(type.mainWeapon);
        const int32_t load = type.mainWeaponLoad;
        // A load of 70 or less could not exceed the cap anyway, so it would prove nothing.
        if (load <= 70 || weapon == Unit::kNoWeapon)
            continue;
        int32_t shares[6] = {};
        TestUnit unit(Unit::kVehicle);
        unit.typeIndex = i;
        const int32_t rating = WeaponAmmoInfo(weapon, unit.side.IsAxis(), 0, shares);
        if (shares[1] <= 0 || shares[1] >= 100 || rating == 7)
            continue;
        // The cap is drawn at random for each loadout, from 60 to 70, so one draw could miss a
        // breach.
        for (int draw = 0; draw < 20; ++draw) {
            uint16_t counts[Unit::kAmmoTypes];
            unit.GetAmmoLoadout(counts, nullptr, 0);
            EXPECT_LE(counts[1] + counts[2], 70) << "type " << i;
            int rest = load;
            for (int k = 1; k <= 5; ++k)
                rest -= counts[k];
            // With a load of 100 and 65 rounds in kinds 1 to 5, kind 0 gets 35. If the other kinds
            // already exceed the load it gets 0, not a negative count.
            EXPECT_EQ(counts[0], rest < 0 ? 0 : rest) << "type " << i;
        }
        ++capped;
    }
    EXPECT_GT(capped, 0);
    FreeGameDataTables();
}

TEST(UnitState, AdvancingTheAimInTheSetUpTurnWrapsAtTheBattlesLength)
{
    // A minute more each time (63 s from below one second); while the set-up turn runs, an aim
    // that with 15 s more would pass the battle's last turn times 60 goes back to 1 s.
    struct Case {
        const char* name;
        bool setupTurn;
        int32_t lastTurn;
        float aim, after;
    };
    // For 30 turns the limit is 1800 s. From 1725 the aim becomes 1785, and 15 more is exactly
    // 1800, which still fits; from 1726 it would be 1801, so it wraps to 1. For 10 turns, 540 + 60
    // + 15 = 615 passes 600.
    const Case cases[] = {
        {"from nothing", true, 30, 0.0f, 63.0f},
        {"a second minute", true, 30, 63.0f, 123.0f},
        {"the last minute that fits", true, 30, 1725.0f, 1785.0f},
        {"past the battle's end", true, 30, 1726.0f, 1.0f},
        {"a short battle", true, 10, 540.0f, 1.0f},
        {"in play it only grows", false, 30, 1780.0f, 1840.0f},
    };
    for (const Case& c : cases) {
        Battle battle;
        gBattle = &battle;
        battle.currentTurn = 1;
        battle.lastTurn = c.lastTurn;
        battle.inSetup = c.setupTurn ? 1 : 0;
        battle.setupCode = 0;
        // Makes sure that the fields set above really put the battle in the intended state before
        // the aim is judged.
        ASSERT_EQ(battle.IsSetupTurn(), c.setupTurn) << c.name;
        TestUnit unit;
        unit.aimTime = c.aim;
        unit.AdvanceAim();
        EXPECT_FLOAT_EQ(unit.aimTime, c.after) << c.name;
        // The battle ends with this pass of the loop, so the global is cleared here and not after
        // the loop.
        gBattle = nullptr;
    }
}

TEST(UnitState, ChoosingATargetLeavesACrewsServingFlagAsItWas)
{
    // The crew-serving flag is set only for a gunless vehicle's search; a crew that serves its
    // gun is still serving it once its target is chosen.
    Battle battle;
    gBattle = &battle;
    auto* crew = new TestUnit;
    crew->side = SideByte(1);
    crew->crewServing = 1;
    auto* enemy = new TestUnit;
    enemy->side = SideByte(0);
    enemy->active = 1;
    enemy->spottedLevel = 3;
    battle.AddUnit(crew);
    battle.AddUnit(enemy);
    crew->scoreOf = [](Unit*) { return 5.0f; };
    crew->ChooseTarget();
    EXPECT_EQ(crew->target, enemy);
    EXPECT_EQ(crew->crewServing, 1);
    // The second run starts from 0, so that code which simply sets the flag to 1 after the search
    // would fail as well.
    crew->crewServing = 0;
    crew->ChooseTarget();
    EXPECT_EQ(crew->crewServing, 0);
    gBattle = nullptr;
}
