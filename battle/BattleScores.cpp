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
    float score[2] = {0.0f, 0.0f};
    float total[2] = {0.0f, 0.0f};
    if (breakdown) {
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 5; ++k)
                breakdown[side][k] = 0;
    }
    RandomiseBattleLength(visibleOnly, false);
    ObjectList& units = UnitList();
    auto unitAt = [&units](int i) { return static_cast<Unit*>(units.GetAt(i)); };

    for (int s = 0; s < 2; ++s) {
        if (!exitFlag[SideNumber(s)])
            continue;
        const int other = 1 - s;
        float a = 0.0f;
        float b = 0.0f;
        for (int i = 0; i < units.Count(); ++i) {
            Unit* unit = unitAt(i);
            // A unit that has gone through its exit is seen by nobody: while the battle is fought
            // its exit points stay out of the bars, and the report's full count takes them.
            if (SideNumberOf(unit->side).Value() != s || (visibleOnly && unit->GetVisibleStatus(false) == 0))
                continue;
            bool left = false;
            const float value = unit->GetExitValue(&left);
            if (value == 0.0f)
                continue;
            a += value;
            if (left || (sideState[SideNumber(other)] == 2 && unit->active && unit->CanMoveNow()))
                b += unit->GetExitValue(nullptr);
        }
        total[0] += a;
        total[1] += a;
        score[s] += b;
        score[other] += a - b;
        if (breakdown)
            breakdown[s][3] = RoundToInt(b - (a - b));
    }

    float capture[2] = {0.0f, 0.0f};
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
        capture[1 - SideNumberOf(unit->side).Value()] += points;
    }
    score[0] += capture[0];
    score[1] += capture[1];
    total[0] += capture[0] + capture[1];
    total[1] += capture[0] + capture[1];
    if (breakdown) {
        breakdown[0][2] = RoundToInt(capture[0]);
        breakdown[1][2] = RoundToInt(capture[1]);
    }

    float loss[2] = {0.0f, 0.0f};
    for (int i = 0; i < units.Count(); ++i) {
        Unit* unit = unitAt(i);
        // A loss counts while the viewing player sees the unit, or when its own status is 5 or
        // more: known to both sides (taken, freed, revealed), even after contact with it is lost.
        if (visibleOnly && unit->GetVisibleStatus(false) == 0 && unit->spottedLevel < kKnownToBoth)
            continue;
        const float v = unit->GetLossValue();
        if (v == 0.0f)
            continue;
        loss[SideNumberOf(unit->side).Value()] += WeighedValue(*unit, v);
    }
    const float l0 =
        (static_cast<float>(sidePriorLosses[kAxisSide]) + loss[0]) * sideScoreFactor[kAlliedSide];
    const float l1 =
        (static_cast<float>(sidePriorLosses[kAlliedSide]) + loss[1]) * sideScoreFactor[kAxisSide];
    score[1] += l0;
    score[0] += l1;
    total[0] += l0 + l1;
    total[1] += l0 + l1;
    if (breakdown) {
        breakdown[0][1] = RoundToInt(l1);
        breakdown[1][1] = RoundToInt(l0);
    }

    ObjectList& flags = ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i) {
        auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(i));
        const float p = flag->ValueForSide(true, visibleOnly);
        const float q = flag->ValueForSide(false, visibleOnly);
        total[0] += p;
        total[1] += q;
        if (flag->contested)
            continue;
        if (flag->HolderSide() == 0) {
            score[0] += p;
            if (breakdown)
                breakdown[0][0] += RoundToInt(p);
        } else {
            score[1] += q;
            if (breakdown)
                breakdown[1][0] += RoundToInt(q);
        }
    }

    for (int s = 0; s < 2; ++s) {
        const int32_t c = sideBonusPoints[SideNumber(s)];
        if (c == 0)
            continue;
        total[s] += static_cast<float>(c);
        score[s] += static_cast<float>(c);
        total[1 - s] += static_cast<float>(c);
        if (breakdown)
            breakdown[s][4] = c;
    }

    float share[2];
    for (int s = 0; s < 2; ++s)
        share[s] = score[s] / std::max(total[s], 1.0f);
    if (normalise) {
        const float sum = share[0] + share[1];
        if (sum <= 0.0f) {
            share[0] = share[1] = 0.5f;
        } else if (sum < 1.0f) {
            share[0] /= sum;
            share[1] /= sum;
        }
    }
    if (statusPanel)
        gBattleShell->ShowScoreBars(share[0], share[1]);
    if (share0)
        *share0 = share[0];
    if (share1)
        *share1 = share[1];
}
