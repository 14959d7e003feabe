#include <gtest/gtest.h>

#include "battle/BattleFixture.h"
#include "framework/Random.h"

namespace {

// A vehicle that takes passengers while it has room.
class Carrier : public TestUnit {
  public:
    Carrier() : TestUnit(Unit::kVehicle) {}
    bool CanCarry(Unit*, int32_t, int32_t) override { return room-- > 0; }
    int room = 0;
};

UnitGroup* AddGroup(Battle& battle, int side, int32_t turn, float chance)
{
    auto* group = new UnitGroup;
    group->arrivalTurn = turn;
    group->chance = chance;
    group->x = 100.0f;
    group->y = 100.0f;
    battle.UnitGroups(SideNumber(side)).Append(group);
    return group;
}

TestUnit* AddMember(UnitGroup& group, int32_t kind, uint8_t sideByte)
{
    auto* unit = new TestUnit(kind);
    unit->side = SideByte(sideByte);
    group.Units().Append(unit);
    return unit;
}

// The first vehicle type that carries passengers.
int32_t TransportType()
{
    for (int32_t i = 0; i < gVehicleTypeTable.Count(); ++i)
        if (gVehicleTypeTable.Row(i).passengerCapacity > 0)
            return i;
    return -1;
}

} // namespace

TEST(UnitGroup, ArrivesByTurnAndChance)
{
    struct Case {
        int32_t arrivalTurn;
        float chance;
        int32_t turn;
        bool arrives;
    };
    const Case cases[] = {{0, 1.0f, 5, false}, {-2, 1.0f, 5, false}, {3, 1.0f, 2, false},
                          {3, 1.0f, 3, true},  {3, 1.0f, 9, true},   {1, 0.0f, 1, false}};
    for (const Case& c : cases) {
        BattleFixture f;
        f.battle->currentTurn = c.turn;
        UnitGroup* group = AddGroup(*f.battle, 0, c.arrivalTurn, c.chance);
        AddMember(*group, Unit::kInfantry, 1);
        SeedRandom(11);
        f.battle->BringInReinforcements();
        EXPECT_EQ(f.battle->UnitGroups(kAxisSide).Count(), c.arrives ? 0 : 1)
            << c.arrivalTurn << " " << c.turn;
        EXPECT_EQ(f.battle->UnitList().Count(), c.arrives ? 1 : 0);
    }
}

TEST(UnitGroup, ChanceZeroArrivesOnlyOnADrawOfZero)
{
    for (uint32_t seed = 1; seed < 200; ++seed) {
        BattleFixture f;
        UnitGroup* group = AddGroup(*f.battle, 1, 1, 0.0f);
        RandomStream copy(seed);
        const bool zero = copy.Unit() == 0.0f;
        SeedRandom(seed);
        EXPECT_EQ(group->TryArrive(), zero) << seed;
    }
}

TEST(UnitGroup, AnEmptyGroupGoesOnceItsTurnAndChancePass)
{
    BattleFixture f;
    f.battle->currentTurn = 2;
    AddGroup(*f.battle, 1, 2, 1.0f);
    AddGroup(*f.battle, 1, 3, 1.0f);
    f.battle->BringInReinforcements();
    ASSERT_EQ(f.battle->UnitGroups(kAlliedSide).Count(), 1);
    EXPECT_EQ(static_cast<UnitGroup*>(f.battle->UnitGroups(kAlliedSide).GetAt(0))->arrivalTurn, 3);
}

TEST(UnitGroup, InfantryBoardsCarriersWithRoomElseWalks)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    const int32_t type = TransportType();
    ASSERT_GE(type, 0);
    BattleFixture f;
    UnitGroup* group = AddGroup(*f.battle, 0, 1, 1.0f);
    TestUnit* first = AddMember(*group, Unit::kInfantry, 1);
    TestUnit* second = AddMember(*group, Unit::kInfantry, 1);
    auto* carrier = new Carrier;
    carrier->side = SideByte(1);
    carrier->typeIndex = type;
    carrier->room = 1;
    group->Units().Append(carrier);
    SeedRandom(5);
    ASSERT_TRUE(group->TryArrive());
    EXPECT_EQ(group->Units().Count(), 0);
    ASSERT_EQ(f.battle->UnitList().Count(), 3);
    EXPECT_EQ(f.battle->UnitList().GetAt(0), carrier) << "vehicles come first";
    const int aboard = (carrier->passengers[0] == first || carrier->passengers[0] == second) ? 1 : 0;
    EXPECT_EQ(aboard, 1);
    EXPECT_EQ(carrier->passengers[1], nullptr) << "the infantry without room walks";
    EXPECT_EQ(f.shell.arrivalsHanded, 3);
}

TEST(UnitGroup, OneSeedPlacesTheSameUnitsTheSameWay)
{
    std::vector<std::pair<float, float>> places[2];
    for (auto& run : places) {
        BattleFixture f;
        UnitGroup* group = AddGroup(*f.battle, 0, 1, 0.9f);
        for (int i = 0; i < 4; ++i)
            AddMember(*group, i == 2 ? Unit::kVehicle : Unit::kInfantry, 1)->rosterNumber =
                static_cast<uint16_t>(i);
        SeedRandom(77);
        f.battle->BringInReinforcements();
        for (int i = 0; i < f.battle->UnitList().Count(); ++i) {
            auto* unit = static_cast<Unit*>(f.battle->UnitList().GetAt(i));
            run.emplace_back(unit->x + 1000.0f * unit->rosterNumber, unit->y);
        }
    }
    ASSERT_EQ(places[0].size(), 4u);
    EXPECT_EQ(places[0], places[1]);
}

namespace {

// Infantry whose loading class the test sets.
class Rider : public TestUnit {
  public:
    explicit Rider(int32_t loadingClass) : TestUnit(Unit::kInfantry), class_(loadingClass) {}
    int32_t GetSpeedClass() override { return class_; }

  private:
    int32_t class_;
};

// Two vehicle types that carry men, the first with room for larger units than the second.
bool TwoTransportTypes(int32_t* larger, int32_t* smaller)
{
    *larger = *smaller = -1;
    for (int32_t i = 0; i < gVehicleTypeTable.Count(); ++i) {
        const uint32_t capacity = gVehicleTypeTable.Row(i).passengerCapacity;
        if (capacity == 0)
            continue;
        if (*larger < 0) {
            *larger = i;
            continue;
        }
        const uint32_t first = gVehicleTypeTable.Row(*larger).passengerCapacity;
        if (capacity != first) {
            *smaller = capacity < first ? i : *larger;
            *larger = capacity < first ? *larger : i;
            return true;
        }
    }
    return false;
}

} // namespace

// Each carrier, larger capacity first and armour before none, takes the first infantry it has
// room for, the smaller class first and then the smaller formation number, 0 counting as 99.
TEST(UnitGroup, CarriersAndInfantryAreMatchedInTheirOrder)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    int32_t larger = -1;
    int32_t smaller = -1;
    ASSERT_TRUE(TwoTransportTypes(&larger, &smaller));
    struct Case {
        const char* what;
        int32_t carrierType[2];
        bool armoured[2];
        int32_t riderClass[2];
        uint32_t formation[2];
        // Which rider the first and the second carrier (in the group's order) take.
        int takes[2];
    };
    // Every carrier has room for one unit; the group lists carrier 0, carrier 1, rider 0,
    // rider 1. The lists are walked from the last unit to the first, so ties keep that reversed
    // order: rider 1, then rider 0, and carrier 1 before carrier 0.
    const Case cases[] = {
        {"larger capacity first", {larger, smaller}, {false, false}, {1, 1}, {1, 1}, {1, 0}},
        {"the smaller class first", {larger, smaller}, {false, false}, {1, 3}, {1, 1}, {0, 1}},
        {"armour before none", {smaller, smaller}, {true, false}, {1, 3}, {1, 1}, {0, 1}},
        {"the smaller formation first", {larger, smaller}, {false, false}, {2, 2}, {2, 7}, {0, 1}},
        {"formation 0 counts as 99", {larger, smaller}, {false, false}, {2, 2}, {0, 7}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattleFixture f;
        // Two players: no group is the computer's, so every carrier takes men.
        f.shell.humans = 2;
        UnitGroup* group = AddGroup(*f.battle, 0, 1, 1.0f);
        Carrier* carriers[2];
        for (int i = 0; i < 2; ++i) {
            carriers[i] = new Carrier;
            carriers[i]->side = SideByte(1);
            carriers[i]->typeIndex = c.carrierType[i];
            carriers[i]->armoured = c.armoured[i];
            carriers[i]->room = 1;
            group->Units().Append(carriers[i]);
        }
        Rider* riders[2];
        for (int i = 0; i < 2; ++i) {
            riders[i] = new Rider(c.riderClass[i]);
            riders[i]->side = SideByte(1);
            riders[i]->formationWord = c.formation[i] << 11;
            group->Units().Append(riders[i]);
        }
        SeedRandom(3);
        ASSERT_TRUE(group->TryArrive());
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(carriers[i]->passengers[0], riders[c.takes[i]]) << "carrier " << i;
    }
}
