/*
 * Tests how the battle resolves the blast of a shot against units, and how marks such as smoke are
 * laid on the map and timed. The blast tests add recording units around a point, fill in a shot
 * and hand it to the battle, then read back the hits, near misses and strength each unit received.
 * The mark tests post marks and compare the events, clouds and timed items that result. Both
 * groups run on a real battle object, so placement, game data, the step clock and the random seed
 * must be set before the call under test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "map/MapMark.h"
#include "tests/battle/BattleFixture.h"
#include "units/fire/RoundBlast.h"

namespace {

// A unit that records the hits and near misses a blast gives it; it sees everything.
class BlastUnit : public TestUnit {
  public:
    using TestUnit::TestUnit;
    // The override only records and does not call the base class, so a unit goes through no hit
    // handling here and can be struck repeatedly, with its counters adding up.
    void TakeHit(float strength, int32_t, ShotRecord*) override
    {
        ++hits;
        lastStrength = strength;
    }
    void TakeNearMiss() override { ++nearMisses; }
    // Ignores all its arguments, so a test decides how exposed a unit is instead of depending on
    // terrain or facing.
    float TraceSightTo(float, float, float, bool, bool, bool, int32_t, bool, float*) override
    {
        return exposure;
    }
    int hits = 0;
    int nearMisses = 0;
    float lastStrength = 0.0f;
    // 1 means fully exposed; lower values stand for cover and weaken the blast, as the last test
    // works out.
    float exposure = 1.0f;
};

// Common ground for the blast tests. Members are built in declaration order, so the game data
// comes before the battle and the shot. GoogleTest makes a new instance for each test, so nothing
// set on the shot carries over from one test to another.
struct Blasts : ::testing::Test {
    Blasts() : fixture(20, 20) { fixture.battle->date = 4406; }
    // Puts an active unit into the battle and returns the same pointer, so the test can read its
    // counters later. Side 0 is the side of the shots that Item makes by default; tests use 1 for
    // the enemy.
    BlastUnit* Add(uint8_t sideByte, float x, float y, int32_t kind = Unit::kInfantry)
    {
        auto* unit = new BlastUnit(kind);
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        // Armed by default because an unarmed unit takes the mean of two distances rather than the
        // strength at its own.
        unit->hasWeapon = true;
        fixture.battle->AddUnit(unit);
        return unit;
    }
    // Refills the one shared shot and returns its address. Only the kind, side, landing point and
    // start are overwritten: weapon, round kind, shooter and struck unit keep what the test last
    // gave them, so they can be set before this call.
    ShotRecord* Item(int32_t shotKind, float x, float y, uint8_t sideByte = 0)
    {
        item.shotKind = shotKind;
        item.side = SideByte(sideByte);
        item.landingX = x;
        item.landingY = y;
        item.landingHeight = Ground(x, y);
        // The start lies 100 m lower in x at the same y, which gives the shot a definite direction
        // of flight.
        item.startX = x - 100.0f;
        item.startY = y;
        item.startHeight = Ground(item.startX, y);
        return &item;
    }
    float Ground(float x, float y)
    {
        return static_cast<float>(fixture.battle->GetBattlefield()->GroundHeight(x, y));
    }
    // A weapon whose high-explosive round bursts now.
    int32_t BurstingWeapon()
    {
        // Takes the first weapon whose round kind 0 has a strength above 20 and a falloff above 5,
        // limits high enough for a clear burst. With no match the result is -1, which must not be
        // used as a weapon index.
        for (int32_t w = 1; w < kNoWeapon; ++w)
            if (RoundBlastStrength(w, 0) > 20.0f && RoundBlastFalloff(w, 0) > 5.0f)
                return w;
        return -1;
    }

    GameDataLoaded data;
    BattleFixture fixture;
    ShotRecord item;
};

} // namespace

// With a radius of 7.5 m, the unit at 5 m is hit, the one at 10 m lies between 7.5 and 15 m and
// gets a near miss, and the one at 20 m gets neither.
TEST_F(Blasts, WithinTheRadiusAHitWithinTwiceANearMissBeyondNothing)
{
    ASSERT_TRUE(data.ok);
    // Shot kind 6 bursts over 7.5 m.
    BlastUnit* close = Add(1, 205.0f, 200.0f);
    BlastUnit* near = Add(1, 210.0f, 200.0f);
    BlastUnit* far = Add(1, 220.0f, 200.0f);
    item.weapon = BurstingWeapon();
    ASSERT_GE(item.weapon, 0);
    fixture.battle->ApplyItemBlast(Item(6, 200.0f, 200.0f));
    EXPECT_EQ(close->hits, 1);
    EXPECT_EQ(close->nearMisses, 0);
    EXPECT_EQ(near->hits, 0);
    EXPECT_EQ(near->nearMisses, 1);
    EXPECT_EQ(far->hits + far->nearMisses, 0);
}

TEST_F(Blasts, FriendsAreHitOnlyWithFlagAAndTheShooterIsSparedWithC)
{
    // Flag A of a direct-fire blast follows the scenario's setting A (3: friends are hit too), not
    // the light: by day as at night.
    struct Case {
        // Only the value 3 lets the friend be hit. It is paired with two light values to show that
        // light does not change the result.
        int32_t settingA;
        int32_t light;
        bool friendHit;
    } cases[] = {{3, 1, true}, {3, 3, true}, {2, 3, false}, {1, 1, false}, {0, 3, false}};
    for (const Case& c : cases) {
        // A new battle for each case keeps units of earlier cases out of the blast.
        BattleFixture local(20, 20);
        auto make = [&](uint8_t sideByte, float x) {
            auto* unit = new BlastUnit(Unit::kInfantry);
            unit->side = SideByte(sideByte);
            unit->x = x;
            unit->y = 200.0f;
            unit->active = 1;
            local.battle->AddUnit(unit);
            return unit;
        };
        // The shooter stands nearest, 1 m from the landing point, so distance cannot be what
        // spares it. The enemy, farthest at 3 m, must be hit in every case, which proves the blast
        // took place.
        BlastUnit* shooter = make(0, 201.0f);
        BlastUnit* friendly = make(0, 202.0f);
        BlastUnit* enemy = make(1, 203.0f);
        local.battle->settingA = c.settingA;
        local.battle->lightCondition = c.light;
        ShotRecord shot;
        shot.shotKind = 0;
        shot.attackValue = 50.0f;
        shot.shooter = shooter;
        shot.side = kAlliedByte;
        shot.landingX = shot.startX = 200.0f;
        shot.landingY = 200.0f;
        shot.startY = 150.0f;
        local.battle->ApplyItemBlast(&shot);
        EXPECT_EQ(friendly->hits, c.friendHit ? 1 : 0) << c.settingA << " " << c.light;
        EXPECT_EQ(shooter->hits, 0) << c.settingA << " " << c.light;
        EXPECT_EQ(enemy->hits, 1) << c.settingA << " " << c.light;
    }
}

// Repeats the same blast 40 times against one friend. Under setting 3 some rounds but not all must
// reach it; under setting 2 none may. The check is for a mixture, not for an exact half.
TEST_F(Blasts, AShotKindEightBlastHitsFriendsOnHalfItsDrawsUnderSettingAThree)
{
    ASSERT_TRUE(data.ok);
    const int32_t weapon = BurstingWeapon();
    ASSERT_GE(weapon, 0);
    struct Case {
        int32_t settingA;
        int32_t light;
        bool sometimes;
    } cases[] = {{3, 1, true}, {2, 3, false}};
    for (const Case& c : cases) {
        fixture.battle->settingA = c.settingA;
        fixture.battle->lightCondition = c.light;
        BlastUnit* friendly = Add(0, 201.0f, 200.0f);
        friendly->exposure = 1.0f;
        // A fixed seed makes the run of draws, and so the outcome, repeatable.
        SeedRandom(21);
        int hitRounds = 0;
        const int rounds = 40;
        for (int i = 0; i < rounds; ++i) {
            // Hits and near misses are counted together and compared before and after, so a round
            // counts once however it reached the unit.
            const int before = friendly->hits + friendly->nearMisses;
            item.weapon = weapon;
            item.roundKind = 0;
            item.shooter = nullptr;
            fixture.battle->ApplyItemBlast(Item(8, 200.0f, 200.0f, 0));
            hitRounds += friendly->hits + friendly->nearMisses > before ? 1 : 0;
        }
        if (c.sometimes) {
            EXPECT_GT(hitRounds, 0) << c.settingA;
            EXPECT_LT(hitRounds, rounds) << c.settingA;
        } else {
            EXPECT_EQ(hitRounds, 0) << c.settingA;
        }
        // Takes this friend out of play so the next case's blasts deal with the new unit.
        friendly->removed = 1;
        friendly->active = 0;
    }
}

// The shot runs from (100, 100) towards (200, 100). The unit at x = 349 is hit although it stands
// 149 m past the landing point, so range is measured from the start: 249 m is inside, 250 m is
// already outside.
TEST_F(Blasts, ADirectionalBlastReachesOnlyAlongItsLineAndShortOfTwoHundredFiftyMetres)
{
    struct Case {
        float x;
        float y;
        bool hit;
    } cases[] = {
        {150.0f, 100.0f, true},                                       // on the line, 50 m
        {150.0f, 100.0f + 50.0f * std::tan(7.0f * 0.0174533f), true}, // 7 degrees off
        {150.0f, 100.0f + 50.0f * std::tan(8.0f * 0.0174533f), false},
        {349.0f, 100.0f, true},
        {350.0f, 100.0f, false}, // 250 m from the start
    };
    for (const Case& c : cases) {
        BattleFixture local(20, 20);
        auto* unit = new BlastUnit(Unit::kInfantry);
        unit->side = SideByte(1);
        unit->x = c.x;
        unit->y = c.y;
        unit->active = 1;
        local.battle->AddUnit(unit);
        ShotRecord shot;
        shot.shotKind = 0;
        shot.roundKind = 4;
        shot.attackValue = 100.0f;
        shot.side = kAlliedByte;
        shot.startX = 100.0f;
        shot.startY = 100.0f;
        // Starting at the unit's own height keeps a height difference from adding to the angle
        // under test.
        shot.startHeight = unit->GetElevation();
        shot.landingX = 200.0f;
        shot.landingY = 100.0f;
        local.battle->ApplyItemBlast(&shot);
        EXPECT_EQ(unit->hits, c.hit ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(Blasts, ShotKindSevenOnAGunWithoutMenDoesNothing)
{
    ASSERT_TRUE(data.ok);
    // Both units share the blast point, so the number of men left is the only difference. The
    // manned one shows that the blast itself works.
    BlastUnit* manned = Add(1, 100.0f, 100.0f);
    BlastUnit* empty = Add(1, 100.0f, 100.0f);
    // Casualties equal to the full number of men leave nobody to serve the weapon.
    empty->casualties = empty->men;
    item.weapon = BurstingWeapon();
    fixture.battle->ApplyItemBlast(Item(7, 100.0f, 100.0f));
    EXPECT_EQ(manned->hits, 1);
    EXPECT_EQ(empty->hits, 0);
    EXPECT_EQ(empty->nearMisses, 0);
}

TEST_F(Blasts, TheStruckUnitPassengersAndVehiclesOnlyBlasts)
{
    ASSERT_TRUE(data.ok);
    BlastUnit* struck = Add(1, 201.0f, 200.0f, Unit::kVehicle);
    BlastUnit* infantry = Add(1, 202.0f, 200.0f);
    BlastUnit* vehicle = Add(1, 203.0f, 200.0f, Unit::kVehicle);
    item.weapon = BurstingWeapon();
    // Naming the struck unit exempts it from the blast even though it stands at the very centre.
    // Its neighbours, 1 m and 2 m away, are still hit.
    item.struckUnit = struck;
    // A gun's round that struck a vehicle lands where the vehicle stands: it was aimed there.
    fixture.battle->ApplyItemBlast(Item(2, struck->x, struck->y));
    EXPECT_EQ(struck->hits, 0);
    EXPECT_EQ(infantry->hits, 1);
    EXPECT_EQ(vehicle->hits, 1);
}

TEST_F(Blasts, ALandingRoundCreditsItsShooterOnlyWhileItIsResolved)
{
    ASSERT_TRUE(data.ok);
    // Notes who is the firing unit at the moment of the hit, since the global is cleared again
    // before the test could look at it.
    class Crediting : public BlastUnit {
      public:
        using BlastUnit::BlastUnit;
        void TakeHit(float, int32_t, ShotRecord*) override { creditedTo = gFiringUnit; }
        Unit* creditedTo = nullptr;
    };
    auto* shooter = new Crediting(Unit::kInfantry);
    shooter->side = SideByte(0);
    shooter->active = 1;
    auto* victim = new Crediting(Unit::kInfantry);
    victim->side = SideByte(1);
    victim->active = 1;
    victim->x = victim->y = 200.0f;
    fixture.battle->AddUnit(shooter);
    fixture.battle->AddUnit(victim);
    ShotRecord* shot = fixture.battle->AddTimedItem(shooter, nullptr, 0, kAlliedByte, 0);
    shot->shotKind = 6;
    shot->weapon = BurstingWeapon();
    shot->landingX = shot->landingY = 200.0f;
    shot->startX = 100.0f;
    shot->startY = 200.0f;
    // The global must name the shooter while the hit is delivered and be null afterwards, or later
    // damage would be credited to the wrong unit.
    fixture.battle->ResolveTimedItem(shot);
    EXPECT_EQ(victim->creditedTo, shooter);
    EXPECT_EQ(gFiringUnit, nullptr);
}

namespace {

struct MapMarks : ::testing::Test {
    MapMarks() : fixture(10, 10) {}
    // Picks the mark-added events out of the battle's event list, in list order. The pointers
    // refer to the list's own entries, so they must not be used after the list is emptied.
    std::vector<BattleEvent*> Added()
    {
        std::vector<BattleEvent*> out;
        for (int i = 0; i < fixture.battle->EventList().Count(); ++i) {
            auto* e = static_cast<BattleEvent*>(fixture.battle->EventList().GetAt(i));
            if (e->kind == BattleEvent::EventMarkAdded)
                out.push_back(e);
        }
        return out;
    }
    BattleFixture fixture;
};

} // namespace

TEST_F(MapMarks, NothingOffTheMapOrOnWaterAndBridges)
{
    Battle& battle = *fixture.battle;
    battle.stepClock = 0;
    battle.PostMapMarks(-1.0f, 50.0f, 5.0f);
    battle.PostMapMarks(50.0f, -0.5f, 5.0f);
    // On this map x = 200 is already outside: the upper edge does not belong to the map.
    battle.PostMapMarks(200.0f, 50.0f, 5.0f);
    battle.PostMapMarks(50.0f, 1.0e6f, 5.0f);
    EXPECT_TRUE(Added().empty());
    Battlefield* map = battle.GetBattlefield();
    for (int type : {19, 37, 38, 39}) {
        uint16_t& cell = map->FineCell(25, 25);
        // The terrain type sits in the bits above the lowest ten, which are kept as they were. The
        // cell is a reference, so this changes the map itself; the next assertion confirms that
        // (51, 51) falls in that cell.
        cell = static_cast<uint16_t>((type << 10) | (cell & 0x3FF));
        ASSERT_EQ(map->TerrainAt(51.0f, 51.0f), type);
        battle.PostMapMarks(51.0f, 51.0f, 5.0f);
        EXPECT_TRUE(Added().empty()) << type;
    }
    // An ordinary point must still give one event, which shows that the refusals above came from
    // the place and not from the call.
    battle.PostMapMarks(120.0f, 120.0f, 5.0f);
    EXPECT_EQ(Added().size(), 1u);
}

// A delay that would run past step 2400 of the turn is halved, rounding up, up to three times.
// From step 2399 a 90 s mark starts at 3060 to 4140 steps and still ends past 2400 after three
// halvings, so the cap matters; from step 100 a 30 s mark fits and is not halved.
TEST_F(MapMarks, LateMarksHalveTheirDelayAtMostThreeTimes)
{
    Battle& battle = *fixture.battle;
    battle.currentTurn = 3;
    // Wind strength 1 leaves the duration alone; a fixed draw range of 0.85..1.15 around it.
    battle.conditionL = 1;
    struct Case {
        int32_t step;
        float size;
    } cases[] = {{2300, -1.0f}, {2399, -4.0f}, {100, -2.0f}};
    for (const Case& c : cases) {
        // Empties the list so that the single event found below belongs to this case.
        battle.EventList().RemoveAll(true);
        battle.stepClock = c.step;
        // The generator's state must be saved right before the call, so that reseeding with it
        // repeats the duration draw the call made.
        const uint32_t seed = gRandom.State();
        battle.PostMapMarks(120.0f, 120.0f, c.size);
        // The same draw, made again, gives the delay before halving.
        gRandom.Seed(seed);
        // Negative sizes choose a base duration: -1 gives 20 s, -4 gives 90 s and -2 gives 30 s.
        // At 40 steps a second, 20 s is 800 steps before the random factor.
        const float base = c.size == -1.0f ? 20.0f : (c.size == -4.0f ? 90.0f : 30.0f);
        const float seconds = base * (0.85f + RandomFloat(0.3f));
        int32_t delay = static_cast<int32_t>(std::lround(40.0f * seconds));
        int halvings = 0;
        while (halvings < 3 && c.step + delay > 2400) {
            delay = (delay + 1) / 2;
            ++halvings;
        }
        const std::vector<BattleEvent*> added = Added();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->dueStep, c.step + delay);
        // The due step counts within the turn, while this value counts from the start of the
        // battle: three turns of 2400 steps come before it.
        EXPECT_EQ(added[0]->value, 3 * 2400 + c.step + delay);
        EXPECT_EQ(added[0]->markKind,
                  static_cast<int32_t>(std::lround(40.0f * seconds + static_cast<float>(delay))));
    }
}

// Works the halving rule through by hand, using the same loop as the test above; a change to the
// rule has to be made in both. From 2300, 400 becomes 200 and then 100, and stops because 2400
// itself is allowed. From 2000, 401 is one step too long and rounds up to 201.
TEST_F(MapMarks, DelaysOfTheExamples)
{
    struct Case {
        int32_t step;
        int32_t delay;
        int32_t result;
    } cases[] = {{2300, 400, 100}, {2399, 800, 100}, {0, 800, 800}, {2000, 401, 201}};
    for (const Case& c : cases) {
        int32_t delay = c.delay;
        for (int halving = 0; halving < 3 && c.step + delay > 2400; ++halving)
            delay = (delay + 1) / 2;
        EXPECT_EQ(delay, c.result);
    }
}

// The mark is on the map as soon as it is posted, and its start, lifetime and radius must equal
// the event's fields, as the event alone has to describe it. The sight refresh waits in timed list
// 1, one step after the event is due.
TEST_F(MapMarks, AMarkIsLaidAtOnceAndItsSightRefreshIsTimed)
{
    Battle& battle = *fixture.battle;
    battle.stepClock = 10;
    const int before = battle.GetBattlefield()->SmokeClouds()->Count();
    battle.PostMapMarks(120.0f, 80.0f, 0.0f);
    ASSERT_EQ(battle.GetBattlefield()->SmokeClouds()->Count(), before + 1);
    const auto* mark = static_cast<const MapMark*>(battle.GetBattlefield()->SmokeClouds()->GetAt(before));
    const BattleEvent* event = Added().at(0);
    EXPECT_EQ(mark->startStep, event->value);
    EXPECT_EQ(mark->lifetime, event->markKind);
    EXPECT_EQ(mark->radius, event->size);
    ASSERT_EQ(battle.TimedItems(1).Count(), 1);
    const auto* refresh = static_cast<const ShotRecord*>(battle.TimedItems(1).GetAt(0));
    EXPECT_EQ(refresh->marker, 1);
    EXPECT_EQ(refresh->dueTime, event->dueStep + 1);
    // The replay removes the first mark at exactly the event's point.
    BattleEvent removal;
    removal.x = 120.0f;
    removal.y = 80.0f;
    battle.RemoveMapMark(&removal);
    EXPECT_EQ(battle.GetBattlefield()->SmokeClouds()->Count(), before);
}

// A kind-7 blast strikes an armoured vehicle at 0.4 of its strength and an open-topped or soft one
// at 0.1. Open-topped means no roof over the turret and none over the hull: a vehicle with a
// turret roof over an open hull is still closed enough to take the lighter share.
TEST_F(Blasts, ShotKindSevenStrikesOpenToppedVehiclesHarder)
{
    ASSERT_TRUE(data.ok);
    constexpr int32_t kFreeType = 400;
    VehicleTypeRecord& row = *gVehicleTypeTable.FindMutable(kFreeType);
    // The type table is global, so the row is copied here and put back at the end to keep the
    // change from reaching other tests.
    const VehicleTypeRecord saved = row;
    struct Case {
        const char* name;
        int16_t turretRoof, hullRoof;
        bool armoured;
        float share;
    };
    const Case cases[] = {
        {"closed", 10, 10, true, 0.4f},
        {"a turret roof over an open hull", 10, 0, true, 0.4f},
        {"no roof at all", 0, 0, true, 0.1f},
        {"soft", 10, 10, false, 0.1f},
    };
    item.weapon = BurstingWeapon();
    // Full strength, worked out from the first case by dividing by its share of 0.4. That case
    // must therefore stay first; the others are measured against it, so a share of 0.1 has to give
    // a quarter of its result.
    float closed = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row.roofTurret = c.turretRoof;
        row.roofHull = c.hullRoof;
        BlastUnit* vehicle = Add(1, 100.0f, 100.0f, Unit::kVehicle);
        vehicle->typeIndex = kFreeType;
        vehicle->armoured = c.armoured;
        // The same seed before each blast gives the same draws, so strengths differ only through
        // the vehicle's roof and armour.
        SeedRandom(5);
        fixture.battle->ApplyItemBlast(Item(7, 100.0f, 100.0f));
        ASSERT_EQ(vehicle->hits, 1);
        if (closed == 0.0f)
            closed = vehicle->lastStrength / 0.4f;
        EXPECT_NEAR(vehicle->lastStrength, closed * c.share, closed * 1e-4f);
        // Removes the vehicle so the next case's blast finds only its own at this point.
        fixture.battle->UnitList().Remove(vehicle, true);
    }
    row = saved;
}

TEST_F(Blasts, TheStrengthThatReachesAUnitFallsWithDistanceAndCover)
{
    ASSERT_TRUE(data.ok);
    // A burst of shot kind 6 over 7.5 m at full strength s for exposure 1, s x e^0.4 behind
    // cover e, scaled by 1 - 2.649 r + 2.991 r^2 - 1.34 r^3 with r = distance / 7.5; unarmed men
    // take the mean of that at 5 m nearer and 5 m farther.
    auto falloff = [](float d) {
        const float r = d / 7.5f;
        return r > 1.0f ? 0.0f : 1.0f - 2.649f * r + 2.991f * r * r - 1.34f * r * r * r;
    };
    item.weapon = BurstingWeapon();
    ASSERT_GE(item.weapon, 0);
    item.roundKind = 0;
    // The whole-number part of the table's strength is what the blast is expected to start from.
    const float s = std::trunc(RoundBlastStrength(item.weapon, 0));
    const struct {
        float offset;
        float exposure;
        bool armed;
    } cases[] = {
        {3.0f, 1.0f, true}, {6.0f, 1.0f, true}, {3.0f, 0.5f, true}, {3.0f, 1.0f, false}, {1.0f, 0.2f, false}};
    for (const auto& c : cases) {
        BlastUnit* unit = Add(1, 200.0f + c.offset, 200.0f);
        unit->exposure = c.exposure;
        unit->hasWeapon = c.armed;
        fixture.battle->ApplyItemBlast(Item(6, 200.0f, 200.0f));
        // Distance is taken in three dimensions, so a height difference between unit and burst
        // counts as well.
        const float dz = unit->GetElevation() - item.landingHeight;
        const float d = std::sqrt(c.offset * c.offset + dz * dz);
        const float e = c.exposure == 1.0f ? 1.0f : std::pow(c.exposure, 0.4f);
        // An unarmed unit at 3 m averages the falloff at 0 m, which is 1, and at 8 m, which is 0,
        // so it takes half. The nearer distance is held at zero to avoid a negative one.
        const float reach =
            c.armed ? falloff(d) : 0.5f * (falloff(std::max(d - 5.0f, 0.0f)) + falloff(d + 5.0f));
        ASSERT_EQ(unit->hits, 1) << c.offset;
        EXPECT_NEAR(unit->lastStrength, s * e * reach, 1e-3f * s) << c.offset << " " << c.exposure;
        unit->removed = 1;
    }
}
