/*
 * Runs a series of battles fought over a moving window of one map, and judges the whole.
 * AfterBattle moves the front to where the attacker's units stand, ComputeBattleWindow centres the
 * window on that front, and PrepareUnitGroups and PlaceArrivingGroup bring further groups into it.
 * CollectObjectives carries a battle's flags into the operation's own list, which OutcomeLevel can
 * score. The shared state is advance, the front in 20 m cells from the attacker's starting edge;
 * IsOver and OutcomeLevel turn it into metres and compare it with depth.
 */
#include "battle/Operation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

Operation* gOperation = nullptr;

namespace {

constexpr float kCellMetres = 20.0f;
// The stream that kept the supply levels by side number, the Axis first.
constexpr uint8_t kSideNumberVersion = 1;
// The front counts from the middle of its cell.
float FrontMetres(int32_t advance)
{
    // Advance 10 gives 10.5 * 20 = 210 m.
    return (static_cast<float>(advance) + 0.5f) * kCellMetres;
}

// Value of the side's fighting units that are still able, by the share of men left.
float UnitStrength(Unit* unit, bool requireActive)
{
    if (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle)
        return 0.0f;
    // Able: still in the fight, whether the enemy has found it or not.
    if ((requireActive && !unit->active) || unit->IsCaptured())
        return 0.0f;
    const int32_t starting = unit->GetStartingMen();
    if (starting <= 0)
        return 0.0f;
    // A unit worth 120 with 6 of its 9 men left counts 80.
    return unit->GetValue(1, 0) * static_cast<float>(unit->GetRemainingMen()) / static_cast<float>(starting);
}

} // namespace

void OperationObjective::Read(FileStream& stream)
{
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    kind = static_cast<int32_t>(stream.ReadUInt32());
    disabled = stream.ReadUInt8();
    code = static_cast<int32_t>(stream.ReadUInt32());
    byteA = stream.ReadUInt8();
    byteB = stream.ReadUInt8();
}

void OperationObjective::Write(FileStream& stream)
{
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteUInt32(static_cast<uint32_t>(kind));
    stream.WriteUInt8(disabled);
    stream.WriteUInt32(static_cast<uint32_t>(code));
    stream.WriteUInt8(byteA);
    stream.WriteUInt8(byteB);
}

Operation::Operation()
{
    // The operation owns these lists and deletes them in its destructor.
    for (ObjectList*& list : lists_) {
        list = new ObjectList;
        list->Initialize();
    }
}

Operation::~Operation()
{
    for (ObjectList*& list : lists_)
        DeleteAndNull(list);
    // Only the installed operation clears the pointer; destroying another one leaves it alone.
    if (gOperation == this)
        gOperation = nullptr;
}

void Operation::Read(FileStream& stream)
{
    Scenario::Read(stream);
    // The own part follows directly after the base part, so once that has failed the stream's
    // position means nothing here.
    if (!stream.HasError())
        ReadOwnPart(stream);
}

void Operation::Write(FileStream& stream)
{
    Scenario::Write(stream);
    if (!stream.HasError())
        WriteOwnPart(stream);
}

void Operation::WriteOwnPart(FileStream& stream)
{
    stream.WriteUInt8(kVersion);
    // The order of these 18 values is the stored format. ReadOwnPart picks them out by index, so a
    // change here needs the same change there and a new version number.
    const int32_t values[] = {setupField,
                              supplyLevel.Slot(0),
                              supplyLevel.Slot(1),
                              advanceDirection,
                              dayCycleLength,
                              dayCycleOffset,
                              sideState[kAxisSide],
                              sideState[kAlliedSide],
                              scoringKind,
                              attackerWeightPercent,
                              sideRecord[kAxisSide],
                              sideRecord[kAlliedSide],
                              windowSize,
                              windowX,
                              windowY,
                              advance,
                              valueTotal[kAxisSide],
                              valueTotal[kAlliedSide]};
    for (int32_t v : values)
        stream.WriteUInt32(static_cast<uint32_t>(v));
    stream.WriteFloat32(depth);
    stream.WriteUInt8(noticeFlag[kAxisSide]);
    stream.WriteUInt8(noticeFlag[kAlliedSide]);
    // The two sides' rows in side-number order, side 0 first.
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        auto& row = tally[side];
        for (int16_t count : row)
            stream.WriteUInt16(static_cast<uint16_t>(count));
    }
    ObjectList& objectives = Objectives();
    stream.WriteUInt32(static_cast<uint32_t>(objectives.Count()));
    for (int i = 0; i < objectives.Count(); ++i)
        static_cast<OperationObjective*>(objectives.GetAt(i))->Write(stream);
}

bool Operation::ReadOwnPart(FileStream& stream)
{
    const uint8_t version = stream.ReadUInt8();
    if ((version != kVersion && version != kSideNumberVersion) || stream.HasError()) {
        stream.SetError();
        return false;
    }
    // Everything is read into locals first, so that a stream that fails halfway leaves the
    // operation's own members as they were.
    int32_t values[18];
    for (int32_t& v : values)
        v = static_cast<int32_t>(stream.ReadUInt32());
    const float readDepth = stream.ReadFloat32();
    uint8_t notices[2];
    notices[0] = stream.ReadUInt8();
    notices[1] = stream.ReadUInt8();
    int16_t readTally[2][8];
    for (auto& row : readTally) {
        for (int16_t& count : row)
            count = static_cast<int16_t>(stream.ReadUInt16());
    }
    const uint32_t count = stream.ReadUInt32();
    // Refuses values the rest of the code cannot work with: a direction outside 0 to 3, a depth
    // that is infinite or not a number, and a count that would allocate without bound.
    if (stream.HasError() || count > static_cast<uint32_t>(kMaxObjectives) || !std::isfinite(readDepth) ||
        values[3] < 0 || values[3] > 3) {
        stream.SetError();
        return false;
    }
    std::vector<OperationObjective*> objectives;
    for (uint32_t i = 0; i < count && !stream.HasError(); ++i) {
        auto* objective = new OperationObjective;
        objective->Read(stream);
        objectives.push_back(objective);
    }
    // Until they are handed to the list below, the objectives belong to this function and must be
    // deleted here on failure.
    if (stream.HasError()) {
        for (OperationObjective* objective : objectives)
            delete objective;
        return false;
    }

    // Nothing can fail from here on, so the members are replaced as a whole.
    setupField = values[0];
    // The older stream kept the pair the other way round.
    const bool bySideNumber = version == kSideNumberVersion;
    // Value 1 is the Allied level in the current stream and the Axis level in the older one.
    supplyLevel[kAlliedByte] = values[bySideNumber ? 2 : 1];
    supplyLevel[kAxisByte] = values[bySideNumber ? 1 : 2];
    advanceDirection = values[3];
    dayCycleLength = values[4];
    dayCycleOffset = values[5];
    sideState[kAxisSide] = values[6];
    sideState[kAlliedSide] = values[7];
    scoringKind = values[8];
    attackerWeightPercent = values[9];
    sideRecord[kAxisSide] = values[10];
    sideRecord[kAlliedSide] = values[11];
    windowSize = values[12];
    windowX = values[13];
    windowY = values[14];
    advance = values[15];
    valueTotal[kAxisSide] = values[16];
    valueTotal[kAlliedSide] = values[17];
    depth = readDepth;
    noticeFlag[kAxisSide] = notices[0];
    noticeFlag[kAlliedSide] = notices[1];
    for (int i = 0; i < 2; ++i)
        std::copy(readTally[i], readTally[i] + 8, tally[SideNumber(i)].begin());
    Objectives().RemoveAll(true);
    for (OperationObjective* objective : objectives)
        Objectives().Append(objective);
    return true;
}

float Operation::MapExtent() const
{
    const Battlefield* map = GetBattlefield();
    if (!map && gBattle)
        map = gBattle->GetBattlefield();
    if (!map)
        return 0.0f;
    // Directions 0 and 2 run along x and 1 and 3 along y, so the extent is the map's size along
    // the advance. Without a map it is 0, which BreakthroughReached takes as not reached.
    return advanceDirection == 0 || advanceDirection == 2 ? map->WidthMetres() : map->HeightMetres();
}

bool Operation::BreakthroughReached() const
{
    const float extent = MapExtent();
    // With a map of 4000 m and a depth of 400 m the line lies at 4000 - 280 = 3720 m. Advance 186
    // (3730 m) reaches it, 185 (3710 m) does not.
    return extent > 0.0f && FrontMetres(advance) >= extent - depth * 0.7f;
}

bool Operation::IsOver() const
{
    // The front ends nothing during the first turn. After that, being pushed back to within 0.7 of
    // depth ends the operation: for a depth of 400 m that is 280 m, so advance 13 (270 m) ends it
    // and 14 (290 m) does not. A breakthrough ends it too, except under scoring kind 2, which is
    // judged by losses and objectives.
    if (currentTurn > 1) {
        if (FrontMetres(advance) <= depth * 0.7f)
            return true;
        if (scoringKind != 2 && BreakthroughReached())
            return true;
    }
    return Scenario::IsOver();
}

int32_t Operation::OutcomeLevel() const
{
    const float v = FrontMetres(advance);
    // These two results are already on the final scale from Axis to Allies, so they return at once
    // and skip the change of sign at the end.
    if (gBattle && gBattle->sideState[kAxisSide] == 2)
        return 4;
    if (gBattle && gBattle->sideState[kAlliedSide] == 2)
        return -4;
    int32_t level = 0;
    if (depth * 0.7f >= v) {
        level = -4;
    } else if (scoringKind == 2) {
        const SideNumber attacker = Attacker();
        const SideNumber defender = attacker.Other();
        // What a side lost scores for its enemy.
        PerSideNumber<float> score;
        for (const SideNumber s : kSideNumbers) {
            // The percentage scales only the attacker's lost value, not the tallies: at 50, a loss
            // of 400 gives the defender 200 points.
            const float w = s == attacker ? static_cast<float>(attackerWeightPercent) * 0.01f : 1.0f;
            score[s.Other()] =
                2.0f * tally[s][0] + 4.0f * tally[s][1] + static_cast<float>(valueTotal[s]) * w;
        }
        // Counts objectives held by side 0 less those held by side 1, then turns the sign when the
        // Allies attack, so that a positive number favours the attacker. Disabled ones count for
        // nobody.
        int32_t held = 0;
        for (int i = 0; i < Objectives().Count(); ++i) {
            const auto* objective = static_cast<const OperationObjective*>(Objectives().GetAt(i));
            if (!objective->disabled)
                held += objective->code < 5 ? 1 : -1;
        }
        if (Attacks(kAlliedSide))
            held = -held;
        // Each objective of the balance moves the two scores 600 apart: a lead of two gives one
        // side 600 and takes 600 from the other.
        score[attacker] += 300.0f * static_cast<float>(held);
        score[defender] -= 300.0f * static_cast<float>(held);
        const float smaller = std::min(score[kAxisSide], score[kAlliedSide]);
        // Lifts both scores by the same amount until the smaller is 1, because the ratio below
        // needs positive numbers. Scores of 500 and -300 become 801 and 1.
        if (smaller < 1.0f) {
            score[kAxisSide] += 1.0f - smaller;
            score[kAlliedSide] += 1.0f - smaller;
        }
        const float r = score[attacker] / score[defender];
        static constexpr float kBounds[8] = {0.333f, 0.444f, 0.625f, 0.87f, 1.15f, 1.6f, 2.25f, 3.0f};
        level = 4;
        // Finds the band the ratio falls in: 0.5 stops at the third bound and gives -2, 1.0 at the
        // fifth and gives 0, 2.0 at the seventh and gives 2. From 3.0 up no bound stops it and the
        // 4 set above stays.
        for (int i = 0; i < 8; ++i) {
            // The first four bounds belong to the lower level, the last four to the upper.
            if (i < 4 ? r <= kBounds[i] : r < kBounds[i]) {
                level = i - 4;
                break;
            }
        }
    } else if (!BreakthroughReached()) {
        // Without a breakthrough the level depends on the ground covered between the two depth
        // strips, and 0 is the best the attacker can get. With 4000 m of map, a depth of 400 m and
        // the front at 2010 m, p is 1610 / 3200 * 100, about 50, which gives -3.
        float span = MapExtent() - depth * 2.0f;
        if (span == 0.0f)
            span = 1.0f;
        const float p = (v - depth) / span * 100.0f;
        level = p <= 45.0f ? -4 : p <= 60.0f ? -3 : p <= 75.0f ? -2 : p <= 90.0f ? -1 : 0;
    } else {
        // After a breakthrough only speed counts, and the attacker gets at least 1. Turn 6 of 10
        // is 0.6 and gives 3. A last turn of 0 is taken as 1 to avoid dividing by zero.
        const float count = lastTurn == 0 ? 1.0f : static_cast<float>(lastTurn);
        const float d = static_cast<float>(currentTurn) / count;
        level = d <= 0.51f ? 4 : d <= 0.67f ? 3 : d <= 0.85f ? 2 : 1;
    }
    // The level is the attacker's; the outcome scale runs from the Axis's best to the Allies'.
    return Attacks(kAxisSide) ? -level : level;
}

void Operation::ComputeBattleWindow(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const
{
    const Battlefield* map = GetBattlefield();
    if (!map && gBattle)
        map = gBattle->GetBattlefield();
    const int32_t mapWidth = map ? map->Width() : 0;
    const int32_t mapHeight = map ? map->Height() : 0;
    *x = 0;
    *y = 0;
    *width = mapWidth;
    *height = mapHeight;
    const bool alongX = advanceDirection == 0 || advanceDirection == 2;
    const int32_t mapSize = alongX ? mapWidth : mapHeight;
    // Directions 1 and 2 advance from the far edge towards 0, so their front is measured back from
    // the map's size.
    const int32_t front = advanceDirection == 0 || advanceDirection == 3 ? advance : mapSize - advance;
    // A window of no size stands for the whole map.
    const int32_t size = windowSize > 0 ? std::min(mapSize, windowSize) : mapSize;
    // Centres the window on the front and pushes it back inside the map. With 200 cells, a window
    // of 60 and direction 0, advance 50 starts it at 20, and advance 10 would give -20 and is held
    // at 0. Since size never exceeds mapSize, the upper limit cannot fall below the lower one.
    const int32_t start = std::clamp(front - size / 2, 0, mapSize - size);
    if (alongX) {
        *x = start;
        *width = size;
    } else {
        *y = start;
        *height = size;
    }
}

void Operation::CollectObjectives(const Battle& battle)
{
    ObjectList& flags = battle.ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i) {
        const auto* flag = static_cast<const ObjectiveFlag*>(flags.GetAt(i));
        // Sizes 2 and 3 are not carried over into the operation.
        if (flag->sizeClass == 2 || flag->sizeClass == 3)
            continue;
        // Flag places count from the window's corner; adding the window's offset gives a place on
        // the whole map. A flag at 130 m with windowX 40 lies at 930 m.
        const float px = flag->x + static_cast<float>(windowX) * kCellMetres;
        const float py = flag->y + static_cast<float>(windowY) * kCellMetres;
        OperationObjective* objective = nullptr;
        for (int j = 0; j < Objectives().Count() && !objective; ++j) {
            auto* known = static_cast<OperationObjective*>(Objectives().GetAt(j));
            // A place already known is updated instead of added again, so it scores once. The
            // match is exact, so both coordinates must come to the very same floats.
            if (known->x == px && known->y == py)
                objective = known;
        }
        if (!objective) {
            objective = new OperationObjective;
            objective->x = px;
            objective->y = py;
            Objectives().Append(objective);
        }
        objective->kind = flag->sizeClass;
        // A contested flag becomes a disabled objective, which OutcomeLevel leaves out of its
        // balance.
        objective->disabled = flag->contested;
        objective->code = flag->holder;
        objective->byteA = flag->sideBound;
        objective->byteB = flag->fullValue;
    }
}

// Runs as each later battle is set up, never for the first: the first battle is its scenario as it
// stands, every unit of it on the map, and the operation's groups and reserves are for the battles
// after it (a group cannot be given the first battle).
void Operation::PrepareUnitGroups()
{
    int32_t wx = 0;
    int32_t wy = 0;
    int32_t ww = 0;
    int32_t wh = 0;
    ComputeBattleWindow(&wx, &wy, &ww, &wh);
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g) {
            auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
            // A group with arrival turn 0 is tied to its place: it becomes due once the window
            // covers that place, edges included. This has to come before the call to
            // BringInReinforcements below.
            if (group->arrivalTurn == 0 && group->x >= static_cast<float>(wx) * kCellMetres &&
                group->x <= static_cast<float>(wx + ww) * kCellMetres &&
                group->y >= static_cast<float>(wy) * kCellMetres &&
                group->y <= static_cast<float>(wy + wh) * kCellMetres)
                group->arrivalTurn = 1;
        }
    }
    Scenario::BringInReinforcements();

    // Summed after the reinforcements, so units they have added to the battle's list count in the
    // ratio.
    PerSideNumber<float> strength;
    if (gBattle) {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = static_cast<Unit*>(units.GetAt(i));
            strength[SideNumberOf(unit->side)] += UnitStrength(unit, true);
        }
    }
    const SideNumber attacker = Attacker();
    const float other = strength[attacker.Other()];
    // With nothing left against it the attacker's ratio is as large as it gets.
    const float ratio =
        other > 0.0f ? strength[attacker] / other : (strength[attacker] > 0.0f ? 1.0e9f : 1.0f);
    static constexpr float kAttackerBelow[3] = {1.8f, 1.4f, 1.0f};
    static constexpr float kDefenderAbove[3] = {2.0f, 3.0f, 4.0f};
    static constexpr float kChance[3] = {1.0f, 0.75f, 0.5f};
    // At most one group a side is released in a call: the first with a negative arrival turn.
    // While that one is held back, those behind it wait as well.
    for (const SideNumber side : kSideNumbers) {
        ObjectList& groups = UnitGroups(side);
        int g = 0;
        while (g < groups.Count() && static_cast<UnitGroup*>(groups.GetAt(g))->arrivalTurn >= 0)
            ++g;
        if (g >= groups.Count())
            continue;
        auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
        // Arrival turn -1 gives tier 0, -2 tier 1, and -3 or lower tier 2. The attacker gets help
        // when his ratio is low, the defender when it is high: at a ratio of 1.5 an attacker's
        // group of tier 0 is released (below 1.8) but one of tier 1 is not (1.4).
        const int32_t tier = std::clamp(-1 - group->arrivalTurn, 0, 2);
        bool release = side == attacker ? ratio < kAttackerBelow[tier] : ratio > kDefenderAbove[tier];
        if (!release) {
            // Units waiting off the map are not active yet: only their losses count.
            float own = 0.0f;
            for (int i = 0; i < group->Units().Count(); ++i)
                own += UnitStrength(static_cast<Unit*>(group->Units().GetAt(i)), false);
            // A strong reserve may come in without need: against 800 on the map it must be worth
            // at least 600, and then its tier's chance decides. The generator is drawn from only
            // when the strength suffices.
            release = own >= 0.75f * strength[side] && RandomUnit() < kChance[tier];
        }
        if (!release)
            continue;
        // The turn and the chance are set before TryArrive is called, and the group leaves the
        // list only afterwards, so it must not be used beyond RemoveAt.
        group->arrivalTurn = 1;
        group->chance = 1.0f;
        group->TryArrive();
        groups.RemoveAt(g, true);
    }
}

void Operation::PlaceArrivingGroup(const std::vector<Unit*>& units)
{
    if (units.empty() || !gBattle)
        return;
    int32_t wx = 0;
    int32_t wy = 0;
    int32_t ww = 0;
    int32_t wh = 0;
    ComputeBattleWindow(&wx, &wy, &ww, &wh);
    // The first unit's side decides for the whole group. The defender comes from the opposite
    // edge: against an attack in direction 0 he enters in direction 2, against 3 in direction 1.
    int32_t direction = advanceDirection & 3;
    if (SideNumberOf(units.front()->side) != Attacker())
        direction = (direction + 2) & 3;
    // Across the window: somewhere in its middle half; in from the edge: 1 to 10 cells.
    const bool alongX = direction == 0 || direction == 2;
    const int32_t across = alongX ? wh : ww;
    // For a window 40 cells across, the draw is over 20 cells and starts 10 cells in. A window one
    // cell across would halve to 0, so the draw's range is kept at 1 or more.
    const int32_t acrossCell = (alongX ? wy : wx) + RandomInt(std::max(1, across / 2)) + across / 4;
    const int32_t inward = RandomIntFrom1(10);
    int32_t cellX = 0;
    int32_t cellY = 0;
    switch (direction) {
    case 0:
        cellX = wx + inward;
        cellY = acrossCell;
        break;
    case 1:
        cellX = acrossCell;
        cellY = wy + wh - inward;
        break;
    case 2:
        cellX = wx + ww - inward;
        cellY = acrossCell;
        break;
    default:
        cellX = acrossCell;
        cellY = wy + inward;
        break;
    }
    // Indexed by direction, so that the group faces away from the edge it enters by: direction 1
    // comes in at the high end of y and faces 270.
    static constexpr float kHeadings[4] = {0.0f, 270.0f, 180.0f, 90.0f};
    const float px = static_cast<float>(cellX) * kCellMetres;
    const float py = static_cast<float>(cellY) * kCellMetres;
    for (Unit* unit : units) {
        // An arriving unit may be set up again only in its own side's first zone: 4 for the Axis,
        // whose zones are 4 to 6, and 1 for the Allies, whose zones are 1 to 3, as clearing a
        // unit's targets gives them. Zone 1 for an Axis unit would hold it to the enemy's ground.
        unit->setupZone = unit->side.IsAxis() ? 4 : 1;
        unit->facing = kHeadings[direction];
        unit->PlaceNearPoint(px, py, true, false);
        gBattle->UnitList().Append(unit);
        sideHasUnits[SideNumberOf(unit->side)] = 1;
    }
}

void Operation::TakeArrivingUnits(const std::vector<Unit*>& units)
{
    // Units go straight onto the battlefield when a battle has one; otherwise they join the
    // operation's own unit list.
    if (gBattle && gBattle->GetBattlefield()) {
        PlaceArrivingGroup(units);
        return;
    }
    for (Unit* unit : units)
        UnitList().Append(unit);
}

void Operation::AfterBattle()
{
    if (gBattle)
        MoveFront(*gBattle);
}

void Operation::MoveFront(Battle& battle)
{
    const Battlefield* map = battle.GetBattlefield();
    if (!map)
        return;
    const float width = map->WidthMetres();
    const float height = map->HeightMetres();
    const SideNumber attacker = Attacker();
    std::vector<float> depths;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = static_cast<Unit*>(units.GetAt(i));
        if ((unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle) ||
            SideNumberOf(unit->side) != attacker)
            continue;
        if (!unit->active || unit->IsCaptured())
            continue;
        // Units outside the map would distort the front, so they are left out.
        if (unit->x < 0.0f || unit->x >= width || unit->y < 0.0f || unit->y >= height)
            continue;
        // Turns each position into a distance from the attacker's starting edge, so that a larger
        // number means further forward in all four directions.
        switch (advanceDirection & 3) {
        case 0:
            depths.push_back(unit->x);
            break;
        case 1:
            depths.push_back(height - unit->y);
            break;
        case 2:
            depths.push_back(width - unit->x);
            break;
        default:
            depths.push_back(unit->y);
            break;
        }
    }
    // With no able attacker on the map the front stays where it was.
    if (depths.empty())
        return;
    std::sort(depths.begin(), depths.end());
    // The median keeps one unit far ahead from dragging the front along; an even count takes the
    // lower of the middle two. Depths of 100, 300, 500 and 2000 m give 300 m, which is cell 15.
    // The front can also move back this way.
    const float middle = depths[(depths.size() - 1) / 2];
    const float extent = (advanceDirection & 1) ? height : width;
    // At least one cell, so that the clamp's upper limit never drops below 0.
    const int32_t cells = std::max(1, static_cast<int32_t>(extent / kCellMetres));
    advance = std::clamp(static_cast<int32_t>(middle / kCellMetres), 0, cells - 1);
}

Scenario* CurrentScenario()
{
    // A running operation goes before the battle being fought; with neither, the result is null.
    if (gOperation)
        return gOperation;
    return gBattle;
}
