#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "battle/ShotRecord.h"
#include "framework/Crc32.h"
#include "framework/Random.h"
#include "tests/battle/BattleFixture.h"
#include "tests/support/TestRow.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/UnitFactory.h"
#include "units/fire/RoundBlast.h"

namespace {

constexpr uint32_t kSeed = 20261213;
constexpr int kTeamType = 700;
constexpr int kAxisForce = 29;
constexpr int kAlliedForce = 0;

// A shell whose frames do presentation work, as a real screen would while the minute computes.
class FrameShell : public WatchedShell {
  public:
    void DrawFrame() override
    {
        if (!drawFrames)
            return;
        ++frames;
        for (int i = 0; i < 50; ++i)
            gPresentationRandom.Int(1000);
    }
    bool drawFrames = false;
    int frames = 0;
};

void MakeTeamType()
{
    InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kTeamType);
    std::memset(&row, 0, sizeof(row));
    std::strcpy(row.name, "Golden team");
    std::strcpy(row.shortName, "Gold tm");
    row.men = 6;
    row.weapon = kNoWeapon;
    row.slots = 1;
    for (uint32_t& arm : row.slotSmallArm)
        arm = kNoSmallArm;
    row.slotSmallArm[0] = 1;
    row.slotMax[0] = 6;
    row.speedClass = 3;
    row.engagementRange = 30;
    row.date = 4001;
}

int32_t BurstingWeapon()
{
    for (int32_t w = 1; w < kNoWeapon; ++w)
        if (RoundBlastStrength(w, 0) > 20.0f && RoundBlastFalloff(w, 0) > 5.0f)
            return w;
    return 1;
}

struct GoldenResult {
    uint32_t crc = 0;
    int events = 0;
    int marks = 0;
    int unitStates = 0;
};

// One computed turn of a small battle: two teams a side with plotted moves, a shell bursting
// among them and a smoke round; the digest covers the written events and units. Then, when given,
// the battle is handed on with its replay ready (as a player would watch it).
GoldenResult ComputeGoldenTurn(bool drawFrames, const TempDir& dir,
                               const std::function<void(Battle&, FrameShell&)>& thenReplay = nullptr)
{
    SeedRandom(kSeed);
    BattleFixture fixture(20, 20);
    FrameShell shell;
    shell.drawFrames = drawFrames;
    Battle& battle = *fixture.battle;
    battle.date = 4406;
    battle.inSetup = 0;
    RegisterUnitKinds();
    MakeTeamType();
    const float places[4][4] = {
        {100.0f, 100.0f, 180.0f, 140.0f},
        {120.0f, 90.0f, 190.0f, 120.0f},
        {300.0f, 300.0f, 220.0f, 200.0f},
        {280.0f, 320.0f, 240.0f, 260.0f},
    };
    for (int i = 0; i < 4; ++i) {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(kTeamType, i < 2 ? kAxisForce : kAlliedForce, 3, places[i][0], places[i][1],
                                 0.0f);
        unit->active = 1;
        unit->waypointCount = 1;
        unit->waypoints[0] = {places[i][2], places[i][3]};
        unit->waypoints[0].orderType = 4;
        battle.AddUnit(unit);
    }
    const int32_t weapon = BurstingWeapon();
    ShotRecord* shell1 = battle.AddTimedItem(nullptr, nullptr, 300, kAlliedByte, 0);
    shell1->shotKind = 2;
    shell1->weapon = weapon;
    shell1->landingX = 185.0f;
    shell1->landingY = 135.0f;
    shell1->startX = 400.0f;
    shell1->startY = 400.0f;
    ShotRecord* smoke = battle.AddTimedItem(nullptr, nullptr, 700, kAxisByte, 0);
    smoke->shotKind = 2;
    smoke->weapon = weapon;
    smoke->roundKind = 5;
    smoke->landingX = 230.0f;
    smoke->landingY = 220.0f;

    battle.RunActionPhase(true, true);
    EXPECT_EQ(shell.frames > 0, drawFrames);

    const std::vector<unsigned char> bytes = WrittenBytes(dir.File("golden.bin"), [&](FileStream& out) {
        battle.WriteEventList(out);
        battle.UnitList().Write(out);
    });
    GoldenResult result;
    for (unsigned char byte : bytes)
        result.crc = Crc32Update(result.crc, byte);
    result.events = battle.EventList().Count();
    for (int i = 0; i < result.events; ++i) {
        const int8_t kind = static_cast<BattleEvent*>(battle.EventList().GetAt(i))->kind;
        result.marks += kind == BattleEvent::EventMarkAdded ? 1 : 0;
        result.unitStates += kind == BattleEvent::EventUnitState ? 1 : 0;
    }
    if (thenReplay)
        thenReplay(battle, shell);
    for (int32_t kind : {Unit::kInfantry, Unit::kVehicle}) {
        RegisterUnitKind(kind, nullptr);
        RegisterUnitSetUp(kind, nullptr);
    }
    return result;
}

// Where every unit stands, to the last bit, and where the battle's generator stands.
struct ReplaySight {
    std::vector<float> values;
    uint32_t generator = 0;
};

ReplaySight Look(Battle& battle)
{
    ReplaySight sight;
    sight.generator = gRandom.State();
    for (int i = 0; i < battle.UnitList().Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(battle.UnitList().GetAt(i));
        sight.values.insert(sight.values.end(), {unit->x, unit->y, unit->facing, unit->barrelElevation});
    }
    return sight;
}

// Plays the minute from its start with frames that each cover the next count of the pattern's
// steps (cut at the looks), looking at the units once each look's step has been shown and when
// the replay has ended. Each watch starts the battle's generator from the same state, so what it
// holds afterwards shows whether the drawing drew from it.
std::vector<ReplaySight> WatchReplay(Battle& battle, FrameShell& shell, const std::vector<int32_t>& pattern,
                                     const std::vector<int32_t>& looks, uint32_t generator)
{
    std::vector<ReplaySight> seen;
    gRandom.Seed(generator);
    battle.SetPlaybackMode(11);
    battle.SetPlaybackMode(15);
    int32_t shown = 0;
    size_t next = 0;
    size_t look = 0;
    for (int frame = 0; frame < 20000 && battle.playbackMode == 15; ++frame) {
        int32_t target = shown + pattern[next++ % pattern.size()];
        if (look < looks.size() && target > looks[look])
            target = looks[look];
        shell.ticks = gReplayStartTicks + static_cast<uint32_t>(target) * 25u;
        battle.ProcessReplayEffects();
        if (look < looks.size() && gReplayPrevStep == looks[look]) {
            seen.push_back(Look(battle));
            ++look;
        }
        shown = target;
    }
    EXPECT_EQ(look, looks.size()) << "every look's step was shown";
    EXPECT_TRUE(battle.IsReplayFinished());
    seen.push_back(Look(battle));
    return seen;
}

} // namespace

TEST(GoldenTurn, TheReplayShowsTheSameUnitsWhateverStepsEachFrameCovered)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    TempDir dir;
    const std::vector<int32_t> looks = {301, 777, 1500, 2399, 2400};
    // One step a frame; then uneven frames (a slow machine, a stall, a quick burst).
    const std::vector<std::vector<int32_t>> pacings = {{1}, {3, 1, 17, 2, 40, 5, 1, 9, 113, 2}};
    std::vector<std::vector<ReplaySight>> watched;
    uint32_t afterTheMinute = 0;
    ComputeGoldenTurn(false, dir, [&](Battle& battle, FrameShell& shell) {
        afterTheMinute = gRandom.State();
        for (const std::vector<int32_t>& pacing : pacings)
            watched.push_back(WatchReplay(battle, shell, pacing, looks, afterTheMinute));
    });
    ASSERT_EQ(watched.size(), pacings.size());
    ASSERT_EQ(watched[0].size(), looks.size() + 1);
    for (size_t i = 0; i < watched[0].size(); ++i) {
        SCOPED_TRACE(i < looks.size() ? "at step " + std::to_string(looks[i]) : std::string("at the end"));
        ASSERT_EQ(watched[0][i].values.size(), watched[1][i].values.size());
        for (size_t v = 0; v < watched[0][i].values.size() && v < watched[1][i].values.size(); ++v)
            EXPECT_EQ(watched[0][i].values[v], watched[1][i].values[v])
                << "unit " << v / 4 << " value " << v % 4;
        // The next minute is computed from this generator: how fast a machine drew must not move it.
        EXPECT_EQ(watched[0][i].generator, watched[1][i].generator);
    }
    EXPECT_NE(watched[0][0].values, watched[0][3].values) << "the units moved during the minute";
}

TEST(GoldenTurn, OneSeedGivesOneMinuteWhateverTheFramesDrew)
{
    GameDataLoaded data;
    ASSERT_TRUE(data.ok);
    TempDir dir;
    const GoldenResult first = ComputeGoldenTurn(true, dir);
    for (int i = 0; i < 777; ++i)
        gPresentationRandom.Int(97);
    const GoldenResult second = ComputeGoldenTurn(false, dir);
    EXPECT_EQ(first.crc, second.crc);
    EXPECT_EQ(first.events, second.events);
    // The minute left something to replay: the units' states and the smoke round's mark.
    EXPECT_GE(first.unitStates, 4);
    EXPECT_GE(first.marks, 1);
    std::printf("golden turn digest %08x (%d events)\n", first.crc, first.events);
}
