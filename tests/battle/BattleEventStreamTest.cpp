#include <gtest/gtest.h>

#include <algorithm>

#include "battle/BattleEvent.h"
#include "battle/BattleFixture.h"
#include "battle/ReplayClock.h"
#include "framework/Random.h"
#include "units/GameDataTables.h"

namespace {

std::vector<unsigned char> EventBytes(const TempDir& dir, BattleEvent& event)
{
    return BytesOf(dir, [&](FileStream& out) { event.Write(out); });
}

// Reads one event from bytes; false when the read sets the stream's error.
bool ReadEvent(const TempDir& dir, const std::vector<unsigned char>& bytes, BattleEvent& event)
{
    const std::string path = dir.File("event.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    event.Read(in);
    const bool ok = !in.HasError();
    in.Close();
    return ok;
}

void FillEvent(BattleEvent& e, int8_t kind, Unit* unit)
{
    e.kind = kind;
    e.dueStep = 120;
    e.x = 55.5f;
    e.y = 77.25f;
    e.height = 2.0f;
    e.shooter = unit;
    e.targetUnit = unit;
    e.endX = 10.0f;
    e.endY = 20.0f;
    e.endHeight = 1.5f;
    e.arc = 2.0f;
    e.flightSteps = 40;
    e.modelCode = 7;
    e.spread = 0.25f;
    e.shotClass = 2;
    e.alwaysVisible = 1;
    e.sourceUnit = unit;
    e.soundNumber = 701;
    e.soundCode = 3;
    e.volume = 0.5f;
    e.sidePosition[kAlliedSide][2] = 4.0f;
    e.heard[kAxisSide] = 1;
    e.playAlways = 1;
    e.value = 9;
    e.markKind = 2;
    e.size = 3.5f;
    e.angle = 45.0f;
    e.depth = 0.02f;
    e.markClass = 1;
    e.damagePoints = 12.5f;
    e.destroyed = 1;
    e.actionUnit = unit;
    e.actionValues[2] = 5;
    e.actionFlags[0] = e.actionFlags[6] = 1;
    e.effectValues[0] = 1.25f;
    e.visibleToSide[kAlliedSide] = 1;
}

} // namespace

TEST(BattleEventStream, SizesAndRoundTripsByKind)
{
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kVehicle, 1, 40, 40);
    struct Case {
        int8_t kind;
        size_t bytes;
    };
    const Case cases[] = {{3, 13}, {4, 13}, {6, 13}, {8, 13},  {9, 13},  {12, 13}, {1, 39},
                          {2, 43}, {5, 32}, {7, 29}, {10, 26}, {11, 28}, {13, 30}};
    TempDir dir;
    for (const Case& c : cases) {
        BattleEvent event;
        FillEvent(event, c.kind, unit);
        const auto first = EventBytes(dir, event);
        EXPECT_EQ(first.size(), c.bytes) << int(c.kind);
        BattleEvent back;
        ASSERT_TRUE(ReadEvent(dir, first, back)) << int(c.kind);
        EXPECT_EQ(EventBytes(dir, back), first) << int(c.kind);
    }
}

TEST(BattleEventStream, AnImpactReadBackIsLight)
{
    BattleFixture f;
    BattleEvent event;
    FillEvent(event, BattleEvent::EventImpact, nullptr);
    event.heavy = 1;
    TempDir dir;
    BattleEvent back;
    back.heavy = 1;
    ASSERT_TRUE(ReadEvent(dir, EventBytes(dir, event), back));
    EXPECT_EQ(back.heavy, 0);
}

TEST(BattleEventStream, UnitStateRoundTripsByKind)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    BattleFixture f;
    for (int32_t kind : {Unit::kInfantry, Unit::kVehicle, Unit::kFortification, Unit::kAircraft}) {
        TestUnit* unit = f.Add(kind, 1, 40, 40);
        unit->hasWeapon = kind == Unit::kVehicle;
        unit->facing = 90.0f;
        unit->speed = 0.1f;
        unit->turnSpeed = 2.5f;
        unit->stress = 250.0f;
        unit->casualties = 1;
        unit->areaX = 30.0f;
        unit->areaY = 60.0f;
        unit->ammunition[0] = 12;
        unit->ammunition[3] = 4;
        BattleEvent* event = unit->SaveSnapshot();
        ASSERT_NE(event, nullptr);
        TempDir dir;
        const auto first = EventBytes(dir, *event);
        BattleEvent back;
        ASSERT_TRUE(ReadEvent(dir, first, back)) << kind;
        EXPECT_EQ(EventBytes(dir, back), first) << kind;
        TestUnit restored(kind);
        TestUnit original(kind);
        original.RestoreSnapshot(event);
        restored.RestoreSnapshot(&back);
        EXPECT_NEAR(restored.x, original.x, 0.001f);
        EXPECT_NEAR(restored.facing, original.facing, 1.0f / 90.0f);
        EXPECT_NEAR(restored.speed, original.speed, 1.0f / 7500.0f);
        EXPECT_NEAR(restored.turnSpeed, original.turnSpeed, 1.0f / 1000.0f);
        EXPECT_NEAR(restored.areaX, original.areaX, 1.0f / 3.0f);
        EXPECT_EQ(restored.casualties, original.casualties);
        EXPECT_EQ(restored.ammunition[0], original.ammunition[0]);
        if (kind == Unit::kVehicle) {
            EXPECT_EQ(restored.ammunition[3], 4);
            EXPECT_EQ(restored.stress, 0.0f) << "a vehicle's level reads 0";
        }
        if (kind == Unit::kInfantry) {
            EXPECT_NEAR(restored.stress, 250.0f, 0.1f);
        }
    }
}

// A stored list can hold a crew's snapshot already consumed (due step -2) that puts the unit back
// on the field: it restores the unit without stamping its appearance step.
TEST(BattleEventStream, AConsumedSnapshotBringsTheUnitBackWithoutStampingIt)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 40, 40);
    BattleEvent* event = unit->SaveSnapshot();
    ASSERT_NE(event, nullptr);
    event->snapshot.presence = 0;
    event->dueStep = -2;
    TempDir dir;
    BattleEvent back;
    ASSERT_TRUE(ReadEvent(dir, EventBytes(dir, *event), back));
    TestUnit restored(Unit::kInfantry);
    restored.active = 0;
    restored.timeStamp = 3;
    restored.RestoreSnapshot(&back);
    EXPECT_EQ(restored.active, 1);
    EXPECT_EQ(restored.timeStamp, 3u);
}

TEST(BattleEventStream, DamagedListsFail)
{
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kVehicle, 1, 40, 40);
    FillEvent(*f.battle->AddEvent(0), BattleEvent::EventShot, unit);
    FillEvent(*f.battle->AddEvent(0), BattleEvent::EventUnitState, unit);
    static_cast<BattleEvent*>(f.battle->EventList().GetAt(1))->snapshot.unit = unit;
    TempDir dir;
    const auto good = BytesOf(dir, [&](FileStream& out) { f.battle->WriteEventList(out); });
    auto readList = [&](const std::vector<unsigned char>& bytes) {
        const std::string path = dir.File("list.bin");
        WriteWholeFile(path, bytes);
        FileStream in;
        in.OpenPath(path.c_str(), false, 0);
        const bool ok = f.battle->ReadEventList(in);
        EXPECT_EQ(ok, !in.HasError());
        return ok;
    };
    EXPECT_TRUE(readList(good));
    EXPECT_EQ(f.battle->EventList().Count(), 2);
    auto truncated = good;
    truncated.resize(good.size() - 3);
    auto badKind = good;
    badKind[5] = 14;
    auto noUnit = good;
    noUnit[5 + 39 + 13] = 0;
    noUnit[5 + 39 + 14] = 99;
    auto huge = good;
    huge[1] = 0x7F;
    for (const auto* bytes : {&truncated, &badKind, &noUnit, &huge}) {
        EXPECT_FALSE(readList(*bytes));
        EXPECT_EQ(f.battle->EventList().Count(), 0);
    }
}

TEST(BattleEventStream, SuppressionAroundAPoint)
{
    BattleFixture f;
    TestUnit* near = f.Add(Unit::kInfantry, 1, 100, 100);
    TestUnit* mid = f.Add(Unit::kInfantry, 1, 126, 100);
    TestUnit* kept = f.Add(Unit::kInfantry, 1, 105, 100);
    kept->firePressure = 5000;
    TestUnit* fort = f.Add(Unit::kFortification, 1, 100, 100);
    TestUnit* plane = f.Add(Unit::kAircraft, 1, 100, 100);
    // A unit no longer on the map (its on-map byte clear) is not pressed.
    TestUnit* gone = f.Add(Unit::kInfantry, 0, 100, 100);
    gone->active = 0;
    f.battle->SuppressUnitsNear(100, 100, 1000);
    EXPECT_EQ(gone->firePressure, 0);
    EXPECT_EQ(near->firePressure, 1200);
    EXPECT_EQ(mid->firePressure, 600);
    EXPECT_EQ(kept->firePressure, 5000);
    EXPECT_EQ(fort->firePressure, 0);
    EXPECT_EQ(plane->firePressure, 0);
    f.battle->SuppressUnitsNear(100, 100, 100000);
    EXPECT_EQ(near->firePressure, 20000);
}

TEST(BattleEventReplay, EventsRunWhenTheyFallDue)
{
    BattleFixture f;
    TestUnit* unit = f.Add(Unit::kInfantry, 1, 40, 40);
    f.battle->stepClock = 0;
    BattleEvent* first = unit->SaveSnapshot();
    unit->x = 70.0f;
    BattleEvent* second = unit->SaveSnapshot();
    unit->x = 10.0f;
    ASSERT_EQ(first->dueStep, 0);
    gReplayPrevStep = 0;
    gReplayStep = 5;
    f.battle->ExecuteEvent(first);
    EXPECT_FLOAT_EQ(unit->x, 10.0f) << "step 0 is not after the previous step 0";
    gReplayPrevStep = -1;
    for (BattleEvent* event : {first, second})
        f.battle->ExecuteEvent(event);
    EXPECT_FLOAT_EQ(unit->x, 70.0f) << "two events of one step run in posting order";

    BattleEvent* sound = f.battle->AddEvent(3);
    sound->kind = BattleEvent::EventSound;
    sound->heard[kAxisSide] = sound->heard[kAlliedSide] = 1;
    gReplayFastStepping = true;
    f.battle->ExecuteEvent(sound);
    EXPECT_EQ(f.battle->SoundQueue().Count(), 0);
    sound->playAlways = 1;
    f.battle->ExecuteEvent(sound);
    EXPECT_EQ(f.battle->SoundQueue().Count(), 1);
    gReplayFastStepping = false;
    f.battle->SoundQueue().RemoveAll(false);
    gReplayPrevStep = gReplayStep = -1;
}

TEST(BattleEventReplay, ScatteredShots)
{
    for (bool many : {true, false}) {
        for (uint32_t seed = 1; seed < 20; ++seed) {
            BattleFixture f;
            f.battle->stepClock = 100;
            BattleEvent shot;
            shot.x = 0.0f;
            shot.endX = 300.0f;
            shot.endY = 400.0f;
            shot.flightSteps = 50;
            SeedRandom(seed);
            f.battle->AddScatteredEvents(shot, many);
            const int n = f.battle->EventList().Count();
            if (many) {
                EXPECT_GE(n, 3);
                EXPECT_LE(n, 6);
            } else {
                EXPECT_EQ(n, 1);
            }
            for (int i = 0; i < n; ++i) {
                auto* e = static_cast<BattleEvent*>(f.battle->EventList().GetAt(i));
                EXPECT_EQ(e->kind, BattleEvent::EventShot);
                EXPECT_EQ(e->modelCode, many ? 7 : 6);
                EXPECT_EQ(e->flightSteps, 40);
                EXPECT_EQ(e->alwaysVisible, 1);
                EXPECT_EQ(e->dueStep, 100);
                EXPECT_FLOAT_EQ(e->x, 300.0f);
            }
        }
    }
}

namespace {
// The first infantry type row with the head count, or -1.
int32_t InfantryTypeWithMen(int32_t men)
{
    for (int32_t i = 0; i < gInfantryTypeTable.Count(); ++i) {
        if (gInfantryTypeTable.Row(i).men == men)
            return i;
    }
    return -1;
}
} // namespace

TEST(BattleEventStream, PerManBytesFollowTheTypesHeadCount)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    struct Case {
        int32_t men;
        uint8_t kept[4];
    };
    // One man keeps one byte; a type of more than four men stores a byte a man, zeros past the
    // fourth, and the event keeps four.
    const Case cases[] = {{1, {5, 0, 0, 0}}, {2, {5, 6, 0, 0}}, {4, {5, 6, 7, 8}}, {9, {5, 6, 7, 8}}};
    size_t oneManSize = 0;
    for (const Case& c : cases) {
        const int32_t type = InfantryTypeWithMen(c.men);
        if (type < 0)
            continue;
        BattleFixture f;
        TestUnit* unit = f.Add(Unit::kInfantry, 1, 40, 40);
        unit->typeIndex = type;
        BattleEvent* event = unit->SaveSnapshot();
        ASSERT_NE(event, nullptr);
        const uint8_t bytes[4] = {5, 6, 7, 8};
        std::copy(bytes, bytes + 4, event->snapshot.infantry.memberCounts);
        TempDir dir;
        const auto first = EventBytes(dir, *event);
        // Everything but the per-man bytes and the weapon triples has one size for all types.
        const size_t fixedPart = first.size() - static_cast<size_t>(c.men) -
                                 4u * (gInfantryTypeTable.Row(type).listedWeapons > 1 ? 3u : 1u);
        if (c.men == 1) {
            oneManSize = fixedPart;
        } else if (oneManSize) {
            EXPECT_EQ(fixedPart, oneManSize) << c.men;
        }
        BattleEvent back;
        ASSERT_TRUE(ReadEvent(dir, first, back)) << c.men;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(back.snapshot.infantry.memberCounts[i], c.kept[i]) << c.men << " " << i;
        EXPECT_EQ(EventBytes(dir, back), first) << c.men;
    }
    EXPECT_NE(oneManSize, 0u) << "the game data has a one-man type";
}

TEST(BattleEventStream, LevelsAreClampedOnReading)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    struct Case {
        int32_t kind;
        float written, read;
    };
    const Case cases[] = {{Unit::kInfantry, 2000.0f, 1500.0f},
                          {Unit::kInfantry, 1500.0f, 1500.0f},
                          {Unit::kInfantry, -50.0f, 0.0f},
                          {Unit::kInfantry, 640.5f, 640.5f},
                          {Unit::kVehicle, 700.0f, 0.0f}};
    for (const Case& c : cases) {
        BattleFixture f;
        TestUnit* unit = f.Add(c.kind, 1, 40, 40);
        BattleEvent* event = unit->SaveSnapshot();
        ASSERT_NE(event, nullptr);
        event->snapshot.stress = c.written;
        TempDir dir;
        BattleEvent back;
        ASSERT_TRUE(ReadEvent(dir, EventBytes(dir, *event), back));
        EXPECT_NEAR(back.snapshot.stress, c.read, 0.05f) << c.kind << " " << c.written;
    }
}
