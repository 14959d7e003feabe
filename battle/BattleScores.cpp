// Side scores and the variable battle length.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {
// A spotter's value counts only up to this; a gun crew's three times.
constexpr float kSpotterValueCap = 30.0f;
// A unit's status from which both sides know of it.
constexpr int32_t kKnownToBoth = 5;
constexpr float kCrewValueFactor = 3.0f;
constexpr int32_t kFirstTurnExtension = 6;
constexpr int32_t kExtensionSpan = 3;
constexpr int32_t kExtensionTurns = 10;
constexpr float kExtensionShare = 1.25f;

float WeighedValue(Unit& unit, float v)
{
    if (unit.IsArtillerySpotter())
        return std::min(v, kSpotterValueCap);
    if (unit.kind == Unit::kInfantry && unit.crewServing)
        return v * kCrewValueFactor;
    return v;
}

int32_t RoundToInt(float v)
{
    return static_cast<int32_t>(std::lround(v));
}
} // namespace

void Battle::RandomiseBattleLength(bool visibleOnly, bool extend)
{
    changeMark = 0;
    ObjectList& flags = ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i)
        static_cast<ObjectiveFlag*>(flags.GetAt(i))->UpdateHolder(visibleOnly);
    // Over TCP/IP no further switch of the Game's is asked for: the computing machine draws the
    // length and the last turn travels to its peer with every turn's data, so both keep it.
    if (!extend || !variableLength)
        return;
    if (currentTurn == 1 && lastTurn == nominalLastTurn)
        lastTurn = std::min(lastTurn + RandomInt(kFirstTurnExtension), kMaxLastTurn);
    if (changeMark) {
        int32_t t = currentTurn + 1 + RandomInt(kExtensionSpan);
        t = std::min(t, ExtensionCap());
        if (t > lastTurn)
            lastTurn = std::min(t, kMaxLastTurn);
    }
}

int32_t Battle::ExtensionCap() const
{
    const float byShare = static_cast<float>(nominalLastTurn) * kExtensionShare;
    return static_cast<int32_t>(std::min(static_cast<float>(nominalLastTurn + kExtensionTurns), byShare));
}

void Battle::ComputeSideScores(bool visibleOnly, bool normalise, float* share0, float* share1,
                               int32_t (*breakdown)[5])
{
    // Every tally here is kept by side number; the breakdown's rows are too.
    PerSideNumber<float> score;
    PerSideNumber<float> total;
    auto both = [&total](float v) {
        total[kAxisSide] += v;
        total[kAlliedSide] += v;
    };
    auto row = [breakdown](SideNumber side) -> int32_t* { return breakdown[side.Value()]; };
    if (breakdown) {
        for (const SideNumber side : kSideNumbers)
            for (int k = 0; k < 5; ++k)
                row(side)[k] = 0;
    }
    RandomiseBattleLength(visibleOnly, false);
    ObjectList& units = UnitList();
    auto unitAt = [&units](int i) { return static_cast<Unit*>(units.GetAt(i)); };
    for (const SideNumber s : kSideNumbers) {
        if (!exitFlag[s])
            continue;
        const SideNumber other = s.Other();
        float a = 0.0f;
        float b = 0.0f;
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = unitAt(i);
            // A unit that has gone through its exit is seen by nobody: while the battle is fought
            // its exit points stay out of the bars, and the report's full count takes them.
            if (SideNumberOf(unit->side) != s || (visibleOnly && unit->GetVisibleStatus(false) == 0))
                continue;
            bool left = false;
            const float value = unit->GetExitValue(&left);
            if (value == 0.0f)
                continue;
            a += value;
            if (left || (sideState[other] == 2 && unit->active && unit->CanMoveNow()))
                b += unit->GetExitValue(nullptr);
        }
        both(a);
        score[s] += b;
        score[other] += a - b;
        if (breakdown)
            row(s)[3] = RoundToInt(b - (a - b));
    }

    // What a side takes counts for the side that took it.
    PerSideNumber<float> capture;
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = unitAt(i);
        if (!unit->IsCaptured())
            continue;
        float v = unit->GetValue(1, 0);
        if (v == 0.0f)
            continue;
        v = WeighedValue(*unit, v);
        // A unit that started with no men (a bare gun, say) is taken as one, so that its share of
        // men left is a number and not a division by zero.
        const int32_t starting = std::max(unit->GetStartingMen(), 1);
        const float points =
            std::trunc(v * static_cast<float>(unit->GetRemainingMen()) / static_cast<float>(starting) * 2.0f);
        capture[SideNumberOf(unit->side).Other()] += points;
    }
    for (const SideNumber s : kSideNumbers) {
        score[s] += capture[s];
        if (breakdown)
            row(s)[2] = RoundToInt(capture[s]);
    }
    both(capture[kAxisSide] + capture[kAlliedSide]);

    // A side's losses, with those of the operation's earlier battles, count for the enemy.
    PerSideNumber<float> loss;
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = unitAt(i);
        // A loss counts while the viewing player sees the unit, or when its own status is 5 or
        // more: known to both sides (taken, freed, revealed), even after contact with it is lost.
        if (visibleOnly && unit->GetVisibleStatus(false) == 0 && unit->spottedLevel < kKnownToBoth)
            continue;
        const float v = unit->GetLossValue();
        if (v == 0.0f)
            continue;
        loss[SideNumberOf(unit->side)] += WeighedValue(*unit, v);
    }
    PerSideNumber<float> lossScored;
    for (const SideNumber s : kSideNumbers)
        lossScored[s] = (static_cast<float>(sidePriorLosses[s]) + loss[s]) * sideScoreFactor[s.Other()];
    for (const SideNumber s : kSideNumbers) {
        score[s] += lossScored[s.Other()];
        if (breakdown)
            row(s)[1] = RoundToInt(lossScored[s.Other()]);
    }
    both(lossScored[kAxisSide] + lossScored[kAlliedSide]);

    ObjectList& flags = ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i) {
        auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(i));
        PerSideNumber<float> worth;
        worth[kAxisSide] = flag->ValueForSide(true, visibleOnly);
        worth[kAlliedSide] = flag->ValueForSide(false, visibleOnly);
        total[kAxisSide] += worth[kAxisSide];
        total[kAlliedSide] += worth[kAlliedSide];
        if (flag->contested)
            continue;
        const SideNumber holder(flag->HolderSide());
        score[holder] += worth[holder];
        if (breakdown)
            row(holder)[0] += RoundToInt(worth[holder]);
    }

    for (const SideNumber s : kSideNumbers) {
        const int32_t c = sideBonusPoints[s];
        if (c == 0)
            continue;
        both(static_cast<float>(c));
        score[s] += static_cast<float>(c);
        if (breakdown)
            row(s)[4] = c;
    }

    PerSideNumber<float> share;
    for (const SideNumber s : kSideNumbers)
        share[s] = score[s] / std::max(total[s], 1.0f);
    if (normalise) {
        const float sum = share[kAxisSide] + share[kAlliedSide];
        if (sum <= 0.0f) {
            share.Fill(0.5f);
        } else if (sum < 1.0f) {
            share[kAxisSide] /= sum;
            share[kAlliedSide] /= sum;
        }
    }
    if (statusPanel)
        gBattleShell->ShowScoreBars(share[kAxisSide], share[kAlliedSide]);
    if (share0)
        *share0 = share[kAxisSide];
    if (share1)
        *share1 = share[kAlliedSide];
}
