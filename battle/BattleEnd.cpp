// How a battle ends: the cease-fire and surrender tests, the exhaustion test after a replay,
// the end itself with the capture of a side that gave up, and the outcome level.
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/PointerList.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kPlayHotseat = 0;
constexpr int32_t kPlayEmail = 1;
// A side this weak (its strength ratio) offers to stop; below 0.15 and a quarter of the enemy's
// it gives up.
constexpr float kWeakSide = 0.245f;
constexpr float kSurrenderStrength = 0.15f;
// From this turn on the exhaustion test may end the battle.
constexpr int32_t kExhaustionTurn = 15;
// Status of a freed unit: ready for orders again.
constexpr int32_t kFreedStatus = 5;

} // namespace

bool Battle::TestSurrender(SideNumber own)
{
    const SideNumber other = own.Other();
    if (sideState[kAxisSide] == 2 || sideState[kAlliedSide] == 2)
        return false;
    // Nobody gives up while help is on its way.
    if (gOperation ? gOperation->UnitGroups(own).Count() > 0 : UnitGroups(own).Count() > 0)
        return false;

    BattleShell& shell = *gBattleShell;
    if (shell.HumanPlayers() == 1 && own != SideNumber(shell.LocalSide() & 1)) {
        PerSideNumber<float> a;
        ComputeSideScores(true, false, &a[kAxisSide], &a[kAlliedSide], nullptr);
        if (Attacks(other)) {
            sideState[own] = 1;
        } else {
            const int32_t last = lastTurn;
            const int32_t t = currentTurn;
            const PerSideNumber<float>& strength = sideStrength;
            const bool offer =
                (t > last / 3 && strength[own] < 0.3f * strength[other] && strength[other] >= 0.75f) ||
                (t > last / 2 && strength[own] < 0.4f * strength[other] && strength[other] >= 0.5f) ||
                (t > last / 2 && strength[own] < strength[other] && a[own] > 1.2f * a[other]) ||
                (t > 3 * last / 4 && a[own] > 1.2f * a[other]);
            sideState[own] = offer || strength[own] < kWeakSide ? 1 : 0;
        }
        if (sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1) {
            EndBattle(2);
            return true;
        }
    }
    if (sideStrength[own] <= 0.25f * sideStrength[other] && sideStrength[own] < kSurrenderStrength) {
        EndBattle(own.Value());
        return true;
    }
    return false;
}

float Battle::AmmunitionThreshold(SideNumber side) const
{
    const bool attacker = Attacks(side);
    switch (setupCode) {
    case 0:
        return 0.2f;
    case 1:
        return attacker ? 0.3f : 0.25f;
    case 2:
        return attacker ? 0.4f : 0.25f;
    default:
        return 0.3f;
    }
}

bool Battle::SideHasAmmunition(SideNumber side)
{
    if (gOperation || UnitGroups(side).Count() > 0)
        return true;
    int32_t weighted = 0;
    int32_t value = 0;
    for (int i = 0; i < UnitList().Count(); ++i) {
        Unit* unit = static_cast<Unit*>(UnitList().GetAt(i));
        if (SideNumberOf(unit->side) == side && unit->AddAmmunitionValue(&weighted, &value))
            return true;
    }
    // Nothing to weigh (no unit left, or only units that carry no ammunition of their own) is
    // nothing to fire: such a side is out of ammunition.
    if (value == 0)
        value = 1;
    return static_cast<float>(weighted) / static_cast<float>(value) >= AmmunitionThreshold(side);
}

void Battle::TestExhaustion()
{
    bool end = false;
    if (sideStrength[kAxisSide] < kWeakSide && sideStrength[kAlliedSide] < kWeakSide) {
        sideState[kAxisSide] = sideState[kAlliedSide] = 1;
        end = true;
    }
    if (!end) {
        for (const SideNumber side : kSideNumbers) {
            if (sideState[side] == 0 && !SideHasAmmunition(side))
                sideState[side] = 1;
        }
        end = sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1;
    }
    if (!end) {
        for (const SideNumber side : kSideNumbers) {
            if (sideState[side] == 0 && sideStrength[side] < kWeakSide)
                sideState[side] = 1;
        }
        if (currentTurn < kExhaustionTurn)
            return;
        if (gOperation) {
            // Two quiet sides in an operation break off; the report comes with the next idle.
            if (sideWordA[kAxisSide] >= 4 && sideWordA[kAlliedSide] >= 4)
                currentTurn = lastTurn + 1;
            return;
        }
        const SideNumber local(gBattleShell->LocalSide() & 1);
        end = gBattleShell->HumanPlayers() == 1 && sideState[local] == 1 && sideWordA[local] >= 2;
    }
    if (end) {
        currentTurn = lastTurn + 1;
        inSetup = 0;
    }
}

bool Battle::CheckBattleEnd(bool flag)
{
    if (!IsOver() && !(sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1))
        return false;
    BattleShell& shell = *gBattleShell;
    if (shell.HumanPlayers() == 2 && shell.PlayKind() == kPlayEmail) {
        if (sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1) {
            outcomeFlag = 1;
            sideState[kAxisSide] = 0;
        } else if (sideState[SideNumber(shell.LocalSide() & 1).Other()] == 2) {
            outcomeFlag = 1;
        }
        if (gOperation && !flag)
            ++gOperation->currentTurn;

        // Riders lost with their vehicle still standing go; nothing may point at them after.
        ObjectList& units = UnitList();
        std::vector<Unit*> dropped;
        for (int i = units.Count() - 1; i >= 0; --i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            // Whether a unit still takes part, not whether the enemy has found it.
            if (unit->kind != Unit::kInfantry || unit->active)
                continue;
            Unit* vehicle = static_cast<InfantryUnit*>(unit)->carrier;
            if (vehicle && vehicle->kind == Unit::kVehicle && vehicle->active) {
                units.RemoveAt(i, false);
                dropped.push_back(unit);
            }
        }
        if (!dropped.empty()) {
            for (int i = 0; i < units.Count(); ++i) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                unit->DropStaleReferences(units);
                for (Unit*& passenger : unit->passengers) {
                    for (Unit* gone : dropped) {
                        if (passenger == gone)
                            passenger = nullptr;
                    }
                }
            }
            for (Unit* gone : dropped) {
                if (selectedUnit == gone)
                    SelectUnit(nullptr);
                DropQueuedSounds(gone);
                delete gone;
            }
        }
    }
    currentTurn = lastTurn + 1;
    inSetup = 0;
    ShowEndReport(flag, false);
    return endReport != nullptr;
}

bool Battle::SidesFinished()
{
    if (sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1)
        EndBattle(2);
    else if (sideState[kAxisSide] == 2)
        EndBattle(0);
    else if (sideState[kAlliedSide] == 2)
        EndBattle(1);
    else
        return false;
    return true;
}

void Battle::EndBattle(int32_t who)
{
    BattleShell& shell = *gBattleShell;
    currentTurn = lastTurn + 1;
    inSetup = 0;
    shell.SetTurnStartTime(0);
    if (who == 0 || who == 1) {
        sideState[SideNumber(who)] = 2;
        CaptureSideUnits(SideNumber(who));
        if (gOperation)
            gOperation->currentTurn = gOperation->lastTurn + 1;
    }
    const bool twoPlayers = shell.HumanPlayers() == 2;
    if (twoPlayers && shell.PlayKind() != kPlayHotseat)
        outcomeFlag = 1;
    if (twoPlayers && (shell.PlayKind() == kPlayHotseat || shell.PlayKind() == kPlayEmail))
        shell.HandOverTurn();
    else
        ShowEndReport(false, false);
}

void Battle::CaptureSideUnits(SideNumber who)
{
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        // Every unit still in the fight is taken, found by the enemy or not.
        if (!unit->active || unit->removed != 0)
            continue;
        if (SideNumberOf(unit->side) == who) {
            if (unit->kind == Unit::kInfantry) {
                static_cast<InfantryUnit*>(unit)->captured = 1;
            } else if (unit->kind == Unit::kVehicle) {
                sideCapturedMen[who] += unit->GetRemainingMen();
                unit->casualties = 0;
                unit->casualties = unit->GetRemainingMen();
                // The crew walks away with its hands up: the vehicle is out of the fight, and the
                // report counts it among the side's vehicles lost. What the enemy had made out of it
                // stays as it was.
                unit->active = 0;
            }
        } else if (unit->kind == Unit::kInfantry && unit->IsCaptured()) {
            auto* infantry = static_cast<InfantryUnit*>(unit);
            infantry->captured = 0;
            infantry->freed = 1;
            unit->spottedLevel = kFreedStatus;
            unit->SetStress(0.0f, false);
        }
    }
}

int32_t Battle::OutcomeIndexForScores(float score0, float score1)
{
    const float s0 = score0 <= 0.01f ? 0.01f : score0;
    const float s1 = score1 <= 0.01f ? 0.01f : score1;
    const float r = s0 / s1;
    if (r <= 0.2f)
        return 8;
    if (r <= 0.4f)
        return 7;
    if (r <= 0.57f)
        return 6;
    if (r <= 0.8f)
        return 5;
    if (r < 1.25f)
        return 4;
    if (r < 1.75f)
        return 3;
    if (r < 2.5f)
        return 2;
    if (r < 5.0f)
        return 1;
    return 0;
}

int32_t Battle::OutcomeIndex()
{
    if (gOperation)
        return gOperation->OutcomeLevel() + 4;
    float s0 = 0.0f;
    float s1 = 0.0f;
    ComputeSideScores(false, true, &s0, &s1, nullptr);
    return OutcomeIndexForScores(s0, s1);
}

int32_t Battle::SideNationCode(bool sideZero) const
{
    for (int i = 0; i < UnitList().Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(UnitList().GetAt(i));
        if ((unit->side.IsAxis()) == sideZero)
            return unit->GetNationCode();
    }
    return sideZero ? 0 : 5;
}
