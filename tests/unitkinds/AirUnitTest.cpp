/*
 * Exercises the aircraft unit from sortie set-up to landed rounds: drawing loads and passes,
 * rating value, arriving, choosing a target, diving, firing, taking damage and being saved and
 * read back. The fixture overwrites one row of the aircraft table through SetType, and units look
 * their type up by index, so a new SetType call also changes aircraft already made. Tests set
 * flightState, steps and damage by hand and then make one call, so they can enter a sortie at any
 * point. In these tests 0 is waiting, 2 a run about to start, 3 a run in progress, 4 broken off, 5
 * done for the turn and 6 gone. Random outcomes are checked by looping over seeds, as a set of
 * results, a bound or a replay of the draws.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "tests/support/TestRow.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/KindsFixture.h"
#include "unitkinds/VehicleUnit.h"

namespace {

// One gun mount or one ordnance load. The field widths match the four bytes and one byte that
// SetType copies into the aircraft record, so a change of type here needs the same change there.
struct Mount {
    int32_t kind;
    int8_t count;
};

// Infantry that an attack from the air always finds worth its while.
class Bait : public InfantryUnit {
  public:
    float RollValueAtPosition(int32_t attackKind) override
    {
        // Kept so a test can see which weapon kind the aircraft had in mind when it valued this
        // target.
        askedKind = attackKind;
        return 100.0f;
    }
    // Stays -1 until an aircraft asks for the value roll, which tells a unit that was passed over
    // from one that was weighed.
    int32_t askedKind = -1;
};

// Aircraft tests fill a free row of the aircraft table to measure.
class AirUnitTest : public KindsFixture {
  protected:
    static constexpr int kTestType = 60;
    static constexpr int kTeamType = 700;

    void SetUp() override
    {
        KindsFixture::SetUp();
        // Speed 12 with durability 190 makes the quality factor q equal to 1, since sqrt(12 / 12 x
        // 290 / 290) = 1, so expected values can be worked by hand. The 190 is also the base for
        // the damage fractions.
        SetType(12, 190, 4, {Mount{14, 2}, Mount{0, 0}, Mount{0, 0}}, 0,
                {Mount{0, 0}, Mount{0, 0}, Mount{0, 0}});
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kTeamType);
        // Clearing the row first leaves just the men and the weapon set below, whatever the row
        // held before.
        std::memset(&row, 0, sizeof row);
        row.men = 9;
        row.weapon = 221;
    }
    // Writes raw bytes at an offset in the record. Nothing checks the range, so offset plus n must
    // stay inside AircraftTypeRecord.
    static void Put(AircraftTypeRecord& r, int offset, const void* value, size_t n)
    {
        std::memcpy(reinterpret_cast<uint8_t*>(&r) + offset, value, n);
    }
    // Rebuilds the whole test row. Both lists may be shorter than three entries: the row is zeroed
    // first, and a zero mount is an empty slot. More than three guns would run into the loads, as
    // a fourth gun's count would land at 68 + 24 = 92, where the first load's kind begins.
    void SetType(int8_t speed, int16_t durability, int8_t passes, std::initializer_list<Mount> guns,
                 int32_t chance, std::initializer_list<Mount> loads)
    {
        AircraftTypeRecord& r = TestRow(gAircraftTypeTable, kTestType);
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.name, "Test Hawk");
        r.role = 3;
        r.speed = speed;
        r.durability = durability;
        r.passes = passes;
        // A percentage: 0 means no payload draw is made and payloadChoice stays -1, and 100 always
        // picks the first load.
        r.firstLoadChance = chance;
        int i = 0;
        for (const Mount& m : guns) {
            // Slots are eight bytes apart with the count four bytes after the kind, so the second
            // gun has its kind at 72 and its count at 76.
            Put(r, 64 + 8 * i, &m.kind, 4);
            Put(r, 68 + 8 * i, &m.count, 1);
            ++i;
        }
        i = 0;
        for (const Mount& m : loads) {
            Put(r, 92 + 8 * i, &m.kind, 4);
            Put(r, 96 + 8 * i, &m.count, 1);
            ++i;
        }
    }
    // Puts a new aircraft of the test type in the battle's unit list, parked at x = -7000.
    // Aircraft that leave the battle go back to that x, which is how tests recognise one that has
    // been withdrawn.
    AirUnit* AddAircraft(int force = kAxisForce)
    {
        auto* unit = new AirUnit();
        unit->typeIndex = kTestType;
        unit->Initialise(-7000.0f, 100.0f, 0.0f, force, 4);
        battle_->UnitList().Append(unit);
        return unit;
    }
    InfantryUnit* AddInfantry(float px, float py, int force = kAlliedForce)
    {
        auto* unit = new InfantryUnit();
        unit->typeIndex = kTeamType;
        unit->Initialise(px, py, 0.0f, force, 4);
        unit->active = 1;
        battle_->UnitList().Append(unit);
        return unit;
    }
    // Gathers the battle's events of one kind in list order. The pointers still belong to the
    // event list, so they must not be used after RemoveAll(true).
    std::vector<BattleEvent*> Events(int kind)
    {
        std::vector<BattleEvent*> out;
        for (int i = 0; i < battle_->EventList().Count(); ++i) {
            auto* e = static_cast<BattleEvent*>(battle_->EventList().GetAt(i));
            if (e->kind == kind)
                out.push_back(e);
        }
        return out;
    }
};

TEST_F(AirUnitTest, ConstructionAndSmallAnswers)
{
    AirUnit unit;
    EXPECT_EQ(unit.kind, Unit::kAircraft);
    EXPECT_EQ(unit.flightState, 0);
    EXPECT_EQ(unit.attackKind, 0);
    EXPECT_EQ(unit.passesMade, -1);
    EXPECT_EQ(unit.loadIndex, 0);
    EXPECT_EQ(unit.payloadChoice, -1);
    EXPECT_EQ(unit.damage, 0);
    BoundingBox box;
    box.Set(0.0f, 0.0f, 0.0f, 20.0f, 20.0f, 5.0f);
    EXPECT_FLOAT_EQ(unit.halfX, box.halfX);
    EXPECT_FLOAT_EQ(unit.halfZ, box.halfZ);
    EXPECT_TRUE(unit.BringOntoMap());
    EXPECT_EQ(unit.GetMarkerClass(), 6);
    EXPECT_TRUE(unit.AddAmmunitionValue(nullptr, nullptr));
    EXPECT_FLOAT_EQ(unit.RollValueAtPosition(19), -1.0f);
    EXPECT_FALSE(unit.IsMobile());
    EXPECT_FALSE(unit.IsSeenByViewer());
    // One casualty is enough to leave nobody aboard: the count of men goes to 0 rather than down
    // by one.
    unit.casualties = 1;
    EXPECT_EQ(unit.GetRemainingMen(), 0);
    unit.typeIndex = kTestType;
    PString63 name;
    unit.AppendDisplayName(name, true);
    EXPECT_STREQ(name.CString(), "Test Hawk Tank Buster");
    // AppendDisplayName adds to the text already there, so without this the second name would
    // follow the first.
    name.Clear();
    unit.AppendDisplayName(name, false);
    EXPECT_STREQ(name.CString(), "Test Hawk");
}

// Without loads the passes are a draw from 1 to (passes + 1) / 2, plus passes / 2. For the
// fixture's 4 passes that is 1 or 2, plus 2, giving 3 or 4; for 2 passes it is 1 + 1, so 2 every
// time.
TEST_F(AirUnitTest, PassesWithoutOrdnance)
{
    std::set<int> seen;
    for (uint32_t seed = 1; seed < 60; ++seed) {
        SeedRandom(seed);
        AirUnit unit;
        unit.typeIndex = kTestType;
        unit.PrepareSortie();
        seen.insert(unit.passesAllowed);
    }
    EXPECT_EQ(seen, (std::set<int>{3, 4}));
    SetType(12, 190, 2, {Mount{10, 4}}, 0, {});
    for (uint32_t seed = 1; seed < 20; ++seed) {
        SeedRandom(seed);
        AirUnit unit;
        unit.typeIndex = kTestType;
        unit.PrepareSortie();
        EXPECT_EQ(unit.passesAllowed, 2);
    }
}

TEST_F(AirUnitTest, AFirstLoadChanceOfAHundredAlwaysTakesTheFirstLoad)
{
    SetType(12, 100, 3, {Mount{10, 4}}, 100, {Mount{5, 2}, Mount{8, 4}, Mount{0, 0}});
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SeedRandom(seed);
        AirUnit unit;
        unit.typeIndex = kTestType;
        unit.PrepareSortie();
        EXPECT_EQ(unit.payloadChoice, 0);
        EXPECT_EQ(unit.loadIndex, 0);
        // One load and at most the type's passes.
        EXPECT_GE(unit.passesAllowed, 1);
        // The upper limit is the one load plus all 3 of the type's passes.
        EXPECT_LE(unit.passesAllowed, 4);
    }
    // With a chance of 0 there is no choice between loads: both filled slots will be flown, so at
    // least 2 passes are allowed even if the draw for the others gives none.
    SetType(12, 100, 3, {Mount{10, 4}}, 0, {Mount{5, 2}, Mount{8, 4}, Mount{0, 0}});
    AirUnit unit;
    unit.typeIndex = kTestType;
    unit.PrepareSortie();
    EXPECT_EQ(unit.payloadChoice, -1);
    EXPECT_EQ(unit.loadIndex, 0);
    EXPECT_GE(unit.passesAllowed, 2);
}

TEST_F(AirUnitTest, ValueRating)
{
    AirUnit* unit = AddAircraft();
    // q = 1; 7.5 x 2 guns x (0.75 x 4 + 0.5) = 52.5; (50 + 52.5) x 0.8 = 82.
    EXPECT_FLOAT_EQ(unit->GetValue(1, 0), unit->ScaleByQualityAndNation(82.0f));
    // Ordnance: 550 x 0.125 x 2 x sqrt(q) x 0.4 for a first load at chance 40, the others by 0.6.
    SetType(12, 190, 3, {Mount{0, 0}}, 40, {Mount{6, 2}, Mount{8, 4}, Mount{0, 0}});
    // The expected sum is 50 + 55 + 36 = 141 before the factor of 0.8. There is no gun in the row,
    // so just the two loads add to the base of 50.
    const float v = 50.0f + 550.0f * 0.125f * 2.0f * 0.4f + 120.0f * 0.125f * 4.0f * 0.6f;
    EXPECT_NEAR(unit->GetValue(1, 0), unit->ScaleByQualityAndNation(v * 0.8f), 1e-3f);
}

// Halving the speed does not simply double both times. At speed 5 the approach is longer than 2 x
// 480 = 960 and the departure shorter by the same 105 steps, so the whole run still takes 1920
// steps, twice the 960 of speed 10.
TEST_F(AirUnitTest, RunTiming)
{
    SetType(5, 100, 3, {Mount{10, 4}}, 0, {});
    AirUnit unit;
    unit.typeIndex = kTestType;
    EXPECT_EQ(unit.ApproachSteps(), 1065);
    EXPECT_EQ(unit.DepartureSteps(), 855);
    SetType(10, 100, 3, {Mount{10, 4}}, 0, {});
    EXPECT_EQ(unit.ApproachSteps(), 480);
    EXPECT_EQ(unit.DepartureSteps(), 480);
}

// Checks the saved bytes one by one, because the layout is a file format: a changed order or width
// would make existing battle files unreadable. The aircraft's own part is the last 22 bytes,
// twelve zeros and then ten bytes of sortie state.
TEST_F(AirUnitTest, StreamPastSetUpKeepsLoadsAndPasses)
{
    AirUnit* unit = AddAircraft();
    unit->flightState = 3;
    unit->passesMade = 2;
    unit->passesAllowed = 4;
    unit->loadIndex = 2;
    unit->payloadChoice = 1;
    unit->attackKind = 19;
    unit->damage = 12345;
    const auto first = Written(*unit);
    ASSERT_GE(first.size(), 22u);
    const size_t base = first.size() - 22;
    for (size_t i = base; i < base + 12; ++i)
        EXPECT_EQ(first[i], 0);
    // In order: flight state, passes made, passes allowed, load index, payload choice, attack
    // kind, then the damage in four bytes with the high byte first, 12345 being 0x3039.
    const unsigned char tail[10] = {3, 2, 4, 2, 1, 19, 0, 0, 0x30, 0x39};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(first[base + 12 + i], tail[i]) << i;
    AirUnit copy;
    ASSERT_TRUE(ReadInto(copy, first));
    EXPECT_EQ(copy.passesAllowed, 4);
    EXPECT_EQ(copy.payloadChoice, 1);
    EXPECT_EQ(Written(copy), first);

    // Out-of-range bytes: load index 3, flight state 6, payload choice -1.
    auto odd = first;
    // The offsets follow the tail above: 12 is the flight state, 15 the load index and 16 the
    // payload choice. The read still succeeds, and each bad byte is replaced by a value the unit
    // can work with.
    odd[base + 12] = 9;
    odd[base + 15] = 0xFF;
    odd[base + 16] = 5;
    ASSERT_TRUE(ReadInto(copy, odd));
    EXPECT_EQ(copy.flightState, 6);
    EXPECT_EQ(copy.loadIndex, 3);
    EXPECT_EQ(copy.payloadChoice, -1);

    // The cuts fall inside the damage, between the passes allowed and the load index, inside the
    // twelve zeros and near the very start. Each must make the read fail rather than leave a
    // half-filled unit accepted.
    for (size_t cut : {first.size() - 1, first.size() - 7, base + 3, size_t{2}}) {
        AirUnit cutCopy;
        EXPECT_FALSE(ReadInto(cutCopy, std::vector<unsigned char>(first.begin(), first.begin() + cut)))
            << cut;
    }
}

TEST_F(AirUnitTest, ReadInSetUpOrWithoutABattlePreparesASortie)
{
    SetType(12, 100, 3, {Mount{10, 4}}, 100, {Mount{5, 2}, Mount{0, 0}, Mount{0, 0}});
    AirUnit* unit = AddAircraft();
    // Values that PrepareSortie could not draw for this type: a chance of 100 gives payload 0, and
    // one load plus 3 passes is at most 4. Whatever the copy holds afterwards therefore shows
    // whether the saved sortie was kept or a new one drawn.
    unit->payloadChoice = 1;
    unit->loadIndex = 1;
    unit->passesAllowed = 9;
    const auto bytes = Written(*unit);
    battle_->inSetup = 1;
    AirUnit copy;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_EQ(copy.payloadChoice, 0);
    EXPECT_LE(copy.passesAllowed, 4);
    gBattle = nullptr;
    AirUnit loose;
    ASSERT_TRUE(ReadInto(loose, bytes));
    EXPECT_EQ(loose.payloadChoice, 0);
    // gBattle is a global, so it must point at the fixture's battle again before anything else
    // uses it.
    gBattle = battle_.get();
}

TEST_F(AirUnitTest, ABattleReadFromAFileKeepsItsAircraftsSortieUnlessStillInSetUp)
{
    // The battle's phase is read after its units: a battle under way must not take its aircraft
    // for a set-up's and give them fresh loads and passes.
    SetType(12, 100, 3, {Mount{10, 4}}, 100, {Mount{5, 2}, Mount{0, 0}, Mount{0, 0}});
    AirUnit* unit = AddAircraft();
    unit->payloadChoice = 1;
    unit->loadIndex = 1;
    unit->passesAllowed = 9;
    for (const uint8_t setup : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(setup);
        battle_->inSetup = setup;
        const std::string path = dir_.File("battle.bin");
        {
            FileStream out;
            ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
            battle_->Write(out);
            ASSERT_TRUE(out.Close());
        }
        Battle copy;
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        // Reading an aircraft consults gBattle, so the battle being loaded has to be the current
        // one during Load, as it is in the game.
        gBattle = &copy;
        const bool loaded = copy.Load(&in);
        // Put back before the assertion below, which returns from the test on failure: otherwise
        // gBattle would be left pointing at a local battle that no longer exists.
        gBattle = battle_.get();
        ASSERT_TRUE(loaded);
        AirUnit* read = nullptr;
        for (int i = 0; i < copy.UnitList().Count() && !read; ++i)
            read = dynamic_cast<AirUnit*>(static_cast<Unit*>(copy.UnitList().GetAt(i)));
        ASSERT_NE(read, nullptr);
        if (setup) {
            EXPECT_EQ(read->payloadChoice, 0) << "a fresh sortie";
            EXPECT_LE(read->passesAllowed, 4);
        } else {
            EXPECT_EQ(read->payloadChoice, 1);
            EXPECT_EQ(read->loadIndex, 1);
            EXPECT_EQ(read->passesAllowed, 9);
        }
    }
}

TEST_F(AirUnitTest, NoAirSupportAtNightInPoorLightOrWeather)
{
    struct Case {
        int light, weather, turn;
        bool gone;
    };
    // Light of 2 or more grounds the aircraft, and so does weather 2 in light 1. The last case has
    // the same light as the first but on turn 2, and there the aircraft stays.
    for (const Case& c : {Case{3, 0, 1, true}, Case{2, 0, 1, true}, Case{1, 2, 1, true}, Case{0, 0, 1, false},
                          Case{1, 0, 1, false}, Case{3, 0, 2, false}}) {
        battle_->lightCondition = c.light;
        battle_->weatherCode = c.weather;
        battle_->currentTurn = c.turn;
        AirUnit* unit = AddAircraft();
        unit->flightState = 1;
        unit->lastStep = 0;
        unit->UpdateBehaviour();
        EXPECT_EQ(unit->flightState == 6, c.gone) << c.light << " " << c.weather << " " << c.turn;
        // True in all the cases: those sent away are at the parking place, and the others have not
        // moved onto the map yet.
        EXPECT_FLOAT_EQ(unit->x, -7000.0f);
    }
}

// Arrival is a matter of chance that becomes certain as the last turn nears. With 4 turns left
// every seed must bring the aircraft in; on turn 2 more than 20 of the 39 must still be waiting.
TEST_F(AirUnitTest, AWaitingAircraftArrivesNearTheEnd)
{
    battle_->lastTurn = 30;
    battle_->currentTurn = 26;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        SeedRandom(seed);
        AirUnit* unit = AddAircraft();
        unit->lastStep = 0;
        unit->UpdateBehaviour();
        EXPECT_TRUE(unit->flightState == 1 || unit->flightState == 2);
    }
    battle_->currentTurn = 2;
    int waiting = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SeedRandom(seed);
        AirUnit* unit = AddAircraft();
        unit->lastStep = 0;
        unit->UpdateBehaviour();
        waiting += unit->flightState == 0;
    }
    EXPECT_GT(waiting, 20);
}

// Damage is set by hand and TakeHit is called with zeros, so each threshold is tested on an exact
// value. With a durability of 190, 0.21 is 39.9, which puts 40 over and 39 under, and 0.31 is
// 58.9, which puts 59 over.
TEST_F(AirUnitTest, DamageDecidesWhetherItComesBack)
{
    AirUnit* unit = AddAircraft();
    battle_->currentTurn = 3;
    // 0.21 of its durability: it leaves at the next turn start.
    unit->flightState = 3;
    unit->passesMade = 0;
    unit->passesAllowed = 3;
    unit->damage = 40;
    unit->TakeHit(0.0f, 0, nullptr);
    // Moderate damage does not interrupt the run in progress; it is the next update that takes the
    // aircraft away.
    EXPECT_EQ(unit->flightState, 3);
    unit->lastStep = 0;
    unit->UpdateBehaviour();
    EXPECT_EQ(unit->flightState, 6);
    // Below it, it comes back while passes remain.
    unit->flightState = 5;
    unit->damage = 39;
    unit->UpdateBehaviour();
    EXPECT_EQ(unit->flightState, 2);
    // All 3 allowed passes are now used, so the same light damage no longer brings it back.
    unit->passesMade = 3;
    unit->flightState = 5;
    unit->UpdateBehaviour();
    EXPECT_EQ(unit->flightState, 6);
    // 0.31: breaks off at once.
    unit->flightState = 3;
    unit->damage = 59;
    unit->TakeHit(0.0f, 0, nullptr);
    EXPECT_EQ(unit->flightState, 4);
    // 1.0: shot down, and the shooter is credited.
    InfantryUnit* gunner = AddInfantry(100.0f, 100.0f);
    // The shooter reaches TakeHit through this global, not as an argument. It is cleared after the
    // hit so that later damage is not credited to the gunner.
    gFiringUnit = gunner;
    unit->flightState = 3;
    unit->damage = 190;
    unit->x = 200.0f;
    unit->TakeHit(0.0f, 0, nullptr);
    gFiringUnit = nullptr;
    EXPECT_EQ(unit->flightState, 6);
    EXPECT_FLOAT_EQ(unit->x, -7000.0f);
    EXPECT_EQ(gunner->killTally.small[2], 1);
    EXPECT_EQ(gunner->hitTally.small[2], 1);
}

// The battle holds nothing but the tests' own aircraft, so the search finds no target. Over 29
// seeds both outcomes must turn up: a pass used up and a pass kept.
TEST_F(AirUnitTest, ARunWithoutATargetEndsTheTurnAndHalfTheTimeCountsAPass)
{
    std::set<int> passes;
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SeedRandom(seed);
        AirUnit* unit = AddAircraft();
        unit->flightState = 2;
        unit->passesMade = 0;
        // The start step equals the current step, so the run falls due in this very update.
        unit->attackStartStep = 40;
        unit->lastStep = 40;
        unit->UpdateBehaviour();
        EXPECT_EQ(unit->flightState, 5);
        passes.insert(unit->passesMade);
    }
    EXPECT_EQ(passes, (std::set<int>{0, 1}));
}

TEST_F(AirUnitTest, GunBurstsAtAnInfantryTarget)
{
    // Gun classes 9 and 10 fire one round a mount; class 11 fires a burst whose rounds fall due
    // on consecutive steps. The battle's clock is left where it was.
    const struct {
        // In the first row the counts 4 and 6 do not matter: two mounts give two rounds, the
        // second one step later. In the second row the count is the length of the burst, 3 rounds
        // on steps 100 to 102.
        Mount mounts[3];
        std::vector<int> dueSteps;
    } rows[] = {
        {{Mount{9, 4}, Mount{10, 6}, Mount{0, 0}}, {100, 101}},
        {{Mount{11, 3}, Mount{0, 0}, Mount{0, 0}}, {100, 101, 102}},
    };
    for (const auto& row : rows) {
        SetType(10, 100, 3, {row.mounts[0], row.mounts[1], row.mounts[2]}, 0, {});
        AirUnit* unit = AddAircraft();
        unit->x = 300.0f;
        unit->y = 300.0f;
        // Set directly, along with the attack kind, so that Fire is tested without the target
        // search.
        unit->target = AddInfantry(200.0f, 200.0f);
        unit->attackKind = 19;
        battle_->stepClock = 100;
        // Removes the shots of the row before, so the due steps read below come from this Fire
        // alone.
        battle_->EventList().RemoveAll(true);
        unit->Fire();
        std::vector<int> due;
        for (const BattleEvent* shot : Events(BattleEvent::EventShot))
            due.push_back(shot->dueStep);
        EXPECT_EQ(due, row.dueSteps) << row.mounts[0].kind;
        EXPECT_EQ(battle_->stepClock, 100);
    }
}

// Each run takes the next load: its ordnance kind is the attack, and it drops as many rounds as
// the load holds, one step apart. With the first load only, that load is the last; past the loads
// the guns are used.
TEST_F(AirUnitTest, RunsTakeTheLoadsInTurnAndDropEachLoadsRounds)
{
    SetType(10, 100, 4, {Mount{11, 2}}, 0, {Mount{5, 2}, Mount{8, 4}, Mount{0, 0}});
    auto* bait = new Bait();
    bait->typeIndex = kTeamType;
    bait->Initialise(200.0f, 200.0f, 0.0f, kAlliedForce, 4);
    battle_->UnitList().Append(bait);
    struct Run {
        // The ordnance kind of the load in use, or 19 for the guns.
        int attackKind;
        // An empty third slot is stepped over, so the guns are in use once the index stands at 3.
        int loadIndexAfter;
        int rounds;
    };
    struct Case {
        int8_t payloadChoice;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {1, {{5, 1, 2}, {8, 2, 4}, {19, 3, 2}}},
        {-1, {{5, 1, 2}, {8, 2, 4}, {19, 3, 2}}},
        {0, {{5, 3, 2}, {19, 3, 2}}},
    };
    for (const Case& c : cases) {
        AirUnit* unit = AddAircraft();
        unit->x = 300.0f;
        unit->y = 300.0f;
        unit->payloadChoice = c.payloadChoice;
        // Set by hand so that every case starts from the first slot. PrepareSortie would start a
        // payload choice of 1 at the second load, and the first run of that case would then be
        // missing.
        unit->loadIndex = 0;
        for (const Run& run : c.runs) {
            SCOPED_TRACE(testing::Message()
                         << "payload " << int{c.payloadChoice} << " kind " << run.attackKind);
            // Cleared so that the target checked below is one this call found, not the one left
            // from the run before.
            unit->target = nullptr;
            ASSERT_TRUE(unit->ChooseTarget());
            EXPECT_EQ(unit->target, bait);
            EXPECT_EQ(unit->attackKind, run.attackKind);
            EXPECT_EQ(unit->loadIndex, run.loadIndexAfter);
            battle_->stepClock = 300;
            battle_->EventList().RemoveAll(true);
            unit->Fire();
            std::vector<int> due;
            for (const BattleEvent* shot : Events(BattleEvent::EventShot))
                if (shot->shooter == unit)
                    due.push_back(shot->dueStep);
            std::vector<int> expected;
            for (int i = 0; i < run.rounds; ++i)
                expected.push_back(300 + i);
            EXPECT_EQ(due, expected);
            EXPECT_EQ(battle_->stepClock, 300);
        }
    }
}

// Heights are compared above the ground at the aircraft's place, because GetElevation includes the
// terrain. Away from a run it flies at 270, and the dive takes off up to 210.
TEST_F(AirUnitTest, TheDiveReachesSixtyMetresAboveTheGround)
{
    SetType(10, 100, 3, {Mount{10, 4}}, 0, {});
    AirUnit* unit = AddAircraft();
    unit->x = 100.0f;
    unit->y = 100.0f;
    const float ground = static_cast<float>(Map().GroundHeight(100.0f, 100.0f));
    EXPECT_FLOAT_EQ(unit->GetElevation() - ground, 270.0f);
    unit->flightState = 3;
    unit->attackStartStep = 200;
    // k = 1: f = (t - S - A + 160) / 360, 1 at t = S + A + 200.
    unit->lastStep = 200 + 480 + 200;
    EXPECT_NEAR(unit->GetElevation() - ground, 60.0f, 1e-3f);
    // Step 520 gives f = 0, the last moment at full height.
    unit->lastStep = 200 + 480 - 160;
    EXPECT_NEAR(unit->GetElevation() - ground, 270.0f, 1e-3f);
    // Step 1240 gives f = 2. The climb is slower than the dive: after another 360 steps half of
    // the 210 is still missing, so the height is 165.
    unit->lastStep = 200 + 480 + 200 + 360;
    EXPECT_NEAR(unit->GetElevation() - ground, 270.0f - 210.0f * 0.5f, 1e-3f);
}

// Follows one update from the start of a run to everything it sets off: the target, the aim point,
// the entry position, the speed, the spotting level and the engine sound.
TEST_F(AirUnitTest, AnAttackPicksATargetAndAlertsTheGround)
{
    SetType(10, 100, 3, {Mount{10, 4}}, 0, {});
    AirUnit* unit = AddAircraft();
    // An ordinary team as a rival target; the bait's roll of 100 must win over it.
    AddInfantry(150.0f, 150.0f);
    auto* bait = new Bait();
    bait->typeIndex = kTeamType;
    bait->Initialise(200.0f, 200.0f, 30.0f, kAlliedForce, 4);
    bait->speed = 0.1f;
    battle_->UnitList().Append(bait);
    unit->flightState = 2;
    unit->attackStartStep = 40;
    unit->lastStep = 40;
    unit->UpdateBehaviour();
    ASSERT_EQ(unit->flightState, 3);
    EXPECT_EQ(unit->target, bait);
    // The target is valued for the gun in the mount, class 10, although the attack itself is
    // recorded as 19, the gun attack.
    EXPECT_EQ(bait->askedKind, 10);
    EXPECT_EQ(unit->spottedLevel, 5);
    EXPECT_EQ(unit->attackKind, 19);
    // The aim leads the target by 265 steps of its motion.
    EXPECT_NEAR(unit->aimX, 200.0f + 0.1f * 265.0f * std::cos(30.0f * 0.0174533f), 1e-3f);
    EXPECT_NEAR(unit->speed, 10.0f * 0.2795f, 1e-5f);
    const float dx = unit->x - unit->aimX, dy = unit->y - unit->aimY;
    // The run begins this far from the aim point, not from the target's present position.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1863.0f, 0.5f);
    const auto sounds = Events(BattleEvent::EventSound);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front()->soundNumber, 801u);
    EXPECT_EQ(sounds.front()->sourceUnit, unit);
    // The sound is posted when the run starts but falls due only at the end of the approach.
    EXPECT_EQ(sounds.front()->dueStep, unit->ApproachSteps());
    EXPECT_FLOAT_EQ(sounds.front()->sidePosition[kAxisSide][2], -500.0f);
}

TEST_F(AirUnitTest, TheGroundReactsWhenARunStarts)
{
    AirUnit* unit = AddAircraft();
    auto* vehicle = new VehicleUnit();
    vehicle->InitialiseFromType(1, kAlliedForce, 4, 200.0f, 200.0f, 0.0f);
    battle_->UnitList().Append(vehicle);
    // Opened by hand so that closing up can be put down to the alert.
    vehicle->buttonedUp = 0;
    unit->target = vehicle;
    // Asked before the alert, so the expectation does not depend on the state the alert leaves
    // behind.
    const bool canClose = vehicle->CanUseTopWeapon(nullptr);
    unit->AlertUnit(vehicle);
    // The target itself is at distance 0: its crew closes up for certain, if it can.
    EXPECT_EQ(vehicle->buttonedUp, canClose ? 1 : 0);

    // A unit whose weapon fires at aircraft gets ready to: its order delay is at least 5 s.
    int aaWeapon = -1;
    // Takes the first row that can fire at aircraft instead of a fixed number, so the test holds
    // if the table is reordered. The index that stands for no weapon is skipped.
    for (int w = 0; w < gWeaponTable.Count() && aaWeapon < 0; ++w)
        if (w != Unit::kNoWeapon && gWeaponTable.Row(w).antiAircraft != 0)
            aaWeapon = w;
    ASSERT_GE(aaWeapon, 0);
    InfantryTypeRecord& gun = TestRow(gInfantryTypeTable, kTeamType);
    gun.weapon = static_cast<uint32_t>(aaWeapon);
    InfantryUnit* crew = AddInfantry(300.0f, 300.0f);
    crew->reactionCountdown = 0;
    unit->AlertUnit(crew);
    // 200 steps are the 5 seconds, at 40 steps a second, and up to 80 more may be added.
    EXPECT_GE(crew->reactionCountdown, 200);
    EXPECT_LE(crew->reactionCountdown, 280);
}

// Repeats the draws of PrepareSortie from the same seed and compares exactly. The order and number
// of draws are thus part of what is tested: one extra draw would shift all that follow.
TEST_F(AirUnitTest, OrdnanceLoadsAndFewerPassesForABomber)
{
    struct Case {
        int chance;
        std::initializer_list<Mount> loads;
        // Loads taken when the first load is chosen, and when the others are.
        int firstLoads, otherLoads;
    };
    // Counting stops at the first empty slot, so the third row has 1 load, not 2. With a chance,
    // the first choice flies slot 0 alone and the other choice flies the slots after it, which
    // gives 0 and 2 in the last row.
    const Case cases[] = {
        {0, {Mount{5, 2}, Mount{8, 4}, Mount{0, 0}}, 2, 2},
        {0, {Mount{5, 2}, Mount{8, 4}, Mount{20, 1}}, 3, 3},
        {0, {Mount{5, 2}, Mount{0, 0}, Mount{20, 1}}, 1, 1},
        {40, {Mount{5, 2}, Mount{8, 4}, Mount{0, 0}}, 1, 1},
        {40, {Mount{5, 2}, Mount{8, 4}, Mount{20, 1}}, 1, 2},
        {40, {Mount{0, 0}, Mount{8, 4}, Mount{20, 1}}, 0, 2},
    };
    const int passes = 5;
    for (const Case& c : cases) {
        SetType(12, 100, passes, {Mount{10, 4}}, c.chance, c.loads);
        for (uint32_t seed = 1; seed < 40; ++seed) {
            SCOPED_TRACE(std::to_string(c.chance) + " seed " + std::to_string(seed));
            // The draws in their order: the payload (when the type has a chance), the larger of two
            // unit draws, then the passes lost.
            SeedRandom(seed);
            int choice = -1;
            if (c.chance > 0)
                choice = RandomInt(100) < c.chance ? 0 : 1;
            // A choice of -1, from a type without a chance, uses the first column, where all its
            // loads are counted from slot 0.
            const int loads = choice == 1 ? c.otherLoads : c.firstLoads;
            int p = passes;
            if (loads > 0) {
                const float a = RandomUnit();
                const float b = RandomUnit();
                const int lost = RandomInt(3);
                // With 5 passes, 2 lost and a larger draw of 0.5, this is 3 x 0.5 + 0.5 = 2, so an
                // aircraft with 2 loads may make 4 passes. The result can be 0, leaving the load
                // runs alone.
                p = std::max(0, static_cast<int>(static_cast<float>(passes - lost) * std::max(a, b) + 0.5f));
            } else {
                p = RandomIntFrom1((passes + 1) / 2) + passes / 2;
            }
            AirUnit unit;
            unit.typeIndex = kTestType;
            // Seeded again because the expected values above have used up draws from the same
            // generator.
            SeedRandom(seed);
            unit.PrepareSortie();
            EXPECT_EQ(unit.payloadChoice, choice);
            EXPECT_EQ(unit.loadIndex, choice == 1 ? 1 : 0);
            EXPECT_EQ(unit.passesAllowed, loads + p);
        }
    }
}

TEST_F(AirUnitTest, ValueRatingByGunsLoadsAndPasses)
{
    struct Case {
        int8_t speed;
        int16_t durability;
        int8_t passes;
        std::initializer_list<Mount> guns;
        int chance;
        std::initializer_list<Mount> loads;
        // The expected sum before the common factor of 0.8 and the scaling by quality and nation.
        float v;
    };
    // The square root of one half, about 0.707: sqrt(q) for the row whose q is 0.5.
    const float root2 = std::sqrt(0.5f);
    const Case cases[] = {
        // q = 1; odd passes without ordnance: 2.5 x 2 x (0.75 x 3 + 0.25).
        {12, 190, 3, {Mount{10, 2}}, 0, {}, 50.0f + 12.5f},
        // A gun beside a load, 3 passes: 3.5 x 2 x 0.66667 x 2; the load 110 x 0.125 x 4.
        {12, 190, 3, {Mount{13, 2}}, 0, {Mount{2, 4}}, 50.0f + 3.5f * 2.0f * 0.66667f * 2.0f + 55.0f},
        // One pass: no multiplier.
        {12, 190, 1, {Mount{9, 4}}, 0, {}, 56.0f},
        // q = sqrt(6 / 12 x 145 / 290) = 0.5; two passes: the empty slot's gun by 2.0, the loaded
        // slot's gun unchanged, the load by sqrt(q).
        {6,
         45,
         2,
         {Mount{18, 1}, Mount{12, 2}},
         0,
         {Mount{0, 0}, Mount{7, 1}},
         50.0f + 45.0f * 0.5f * 2.0f + 2.0f * 2.0f * 0.5f + 1100.0f * 0.125f * root2},
        // A first-load chance of 25 weighs load 0 by 0.25 and the others by 0.75.
        {12,
         190,
         2,
         {},
         25,
         {Mount{3, 2}, Mount{4, 1}},
         50.0f + 220.0f * 0.125f * 2.0f * 0.25f + 330.0f * 0.125f * 0.75f},
        // A class outside 9..18 counts 1.5.
        {12, 190, 1, {Mount{0, 2}}, 0, {}, 53.0f},
    };
    // One aircraft serves all the rows, since GetValue reads the type's row afresh after each
    // SetType.
    AirUnit* unit = AddAircraft();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        SetType(c.speed, c.durability, c.passes, c.guns, c.chance, c.loads);
        EXPECT_NEAR(unit->GetValue(1, 0), unit->ScaleByQualityAndNation(c.v * 0.8f), 1e-3f);
    }
}

// The order delay is a signed count of steps: a buttoned-up crew's starts below zero, and a run
// overhead still raises it to at least 5 seconds.
TEST_F(AirUnitTest, AnAntiAircraftWeaponRaisesAnOrderDelayThatStartsBelowZero)
{
    AirUnit* unit = AddAircraft();
    int aaWeapon = -1;
    for (int w = 0; w < gWeaponTable.Count() && aaWeapon < 0; ++w)
        if (w != Unit::kNoWeapon && gWeaponTable.Row(w).antiAircraft != 0)
            aaWeapon = w;
    ASSERT_GE(aaWeapon, 0);
    TestRow(gInfantryTypeTable, kTeamType).weapon = static_cast<uint32_t>(aaWeapon);
    for (const int16_t before : {int16_t{-240}, int16_t{-1}, int16_t{0}, int16_t{150}, int16_t{500}}) {
        InfantryUnit* crew = AddInfantry(300.0f, 300.0f);
        // The field is unsigned, so -240 is stored as 65296. Compared without the sign it would
        // look far longer than 200 steps and would not be raised.
        crew->reactionCountdown = static_cast<uint16_t>(before);
        unit->AlertUnit(crew);
        const int16_t after = static_cast<int16_t>(crew->reactionCountdown);
        // Both bounds follow the starting value: 150 must end between 200 and 280, while 500 is
        // already long enough and must stay exactly 500.
        EXPECT_GE(after, std::max<int16_t>(before, 200)) << before;
        EXPECT_LE(after, std::max<int16_t>(before, 280)) << before;
    }
}

} // namespace

// Cannon rounds from the air that strike a vehicle come down on it from above: the landing settles
// them itself, half on the running gear and the rest on the top, never on a face of the hull or
// turret as a round fired across the ground would strike. The shipped rocket-firing fighter-bomber
// strafes a StuG with its four 20 mm cannon; every round the hit roll puts on the StuG is landed
// and its report read.
TEST_F(AirUnitTest, CannonRoundsThatStrikeAVehicleComeDownOnItsTopOrItsRunningGear)
{
    // Rows of the shipped tables, not the test row, so this test depends on the game's data.
    constexpr int kFighterBomber = 14;
    constexpr int kStug = 4;
    int struck = 0;
    int runningGear = 0;
    int top = 0;
    std::set<int> locations;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        auto* aircraft = new AirUnit();
        aircraft->typeIndex = kFighterBomber;
        aircraft->Initialise(-7000.0f, 100.0f, 0.0f, kAlliedForce, 4);
        battle_->UnitList().Append(aircraft);
        auto* gun = new VehicleUnit();
        gun->InitialiseFromType(kStug, kAxisForce, 3, 200.0f, 200.0f, 0.0f);
        gun->active = 1;
        gun->spottedLevel = 5;
        battle_->UnitList().Append(gun);
        aircraft->x = 200.0f;
        aircraft->y = 120.0f;
        aircraft->target = gun;
        aircraft->attackKind = AirUnit::kGunAttack;
        battle_->EventList().RemoveAll(true);
        SeedRandom(seed);
        aircraft->Fire();
        // Fire files its rounds here as shot records. The loop takes them from the front until
        // none is left, landing each one by hand instead of running the battle's clock.
        ObjectList& filed = battle_->TimedItems(0);
        while (filed.Count() > 0) {
            auto* item = static_cast<ShotRecord*>(filed.GetAt(0));
            // Taken out without being deleted, since the record is still needed for the landing;
            // the loop deletes it afterwards.
            filed.RemoveAt(0, false);
            // Read before the landing, because the record is gone by the time the result is
            // counted.
            const bool hit = item->struckUnit == gun;
            // The rounds still to land keep their projectiles' events: only the reports this
            // round posts are read, and no event is deleted while a round may still need its own.
            const int before = battle_->EventList().Count();
            battle_->ResolveTimedItem(item);
            delete item;
            if (!hit)
                continue;
            ++struck;
            // New events go to the end of the list, so those from this index on were posted by the
            // round just landed.
            for (int e = before; e < battle_->EventList().Count(); ++e) {
                const auto* report = static_cast<const BattleEvent*>(battle_->EventList().GetAt(e));
                if (report->kind != BattleEvent::EventUnitAction || report->actionUnit != gun)
                    continue;
                locations.insert(report->actionValues[0]);
                // Location 5 is the running gear, and 3 and 4 are the top.
                runningGear += report->actionValues[0] == 5 ? 1 : 0;
                top += report->actionValues[0] == 3 || report->actionValues[0] == 4 ? 1 : 0;
            }
        }
        // The units stay in the battle's list, so both are moved away and the gun is made
        // inactive; otherwise they could take part in the next seed's attack at the same spot.
        aircraft->x = gun->x = -7000.0f;
        gun->active = 0;
        aircraft->target = nullptr;
    }
    std::printf("%d rounds struck: %d on the running gear, %d on the top\n", struck, runningGear, top);
    // Enough strikes for the share below to mean something; fewer would make its limits a matter
    // of luck.
    ASSERT_GE(struck, 40);
    EXPECT_EQ(runningGear + top, struck) << "every strike reported, each on the top or the running gear";
    EXPECT_TRUE(locations.count(5) && (locations.count(3) || locations.count(4)));
    // One in two on the running gear.
    EXPECT_GT(runningGear, struck * 3 / 10);
    // The limits are wide because the split is drawn at random: for 40 strikes, more than 12 and
    // fewer than 28 must be on the running gear.
    EXPECT_LT(runningGear, struck * 7 / 10);
}
