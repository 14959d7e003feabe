/*
 * Runs one side's turn for the computer, from switching the view off to redrawing the screen
 * afterwards. While the battle is in set-up, a side without a plan gets a deployment; later, a
 * plan with groups is carried out as orders, with the thinking window moved on between the stages.
 * The planning routines find their side in gPlannedSide and the shell's local side, so both are
 * set before planning starts, and the local side is put back at the end.
 */
#include "opponent/ComputerTurn.h"

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/FramedPane.h"
#include "framework/Application.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/PlanGroup.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

namespace {

// The progress steps of a turn beyond one a unit: one before the cost grids are cleared, three
// after, two at the end.
constexpr int32_t kExtraSteps = 6;

// Units whose turn takes a progress step: active, effective, and not infantry riding along.
int32_t CountPlannedUnits(ObjectList& plan)
{
    int32_t n = 0;
    for (int g = 0; g < plan.Count(); ++g) {
        auto* group = static_cast<PlanGroup*>(plan.GetAt(g));
        for (int i = 0; i < group->Count(); ++i) {
            auto* unit = static_cast<Unit*>(group->GetAt(i));
            if (!unit || !unit->active || !unit->IsEffective())
                continue;
            // Riding infantry is left out, so it adds no step to the progress bar.
            if (unit->kind == Unit::kInfantry && unit->IsPassenger(false))
                continue;
            ++n;
        }
    }
    return n;
}

// A defender's hidden units give themselves away as the battle goes on.
void RevealDraw(Battle& battle, SideNumber side)
{
    // One draw decides for the whole side: either all its hidden units that are active and
    // effective show themselves, or none do this turn.
    const float p = RevealChanceFor(battle, side);
    if (RandomUnit() >= p)
        return;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->hide && unit->active && SideNumberOf(unit->side) == gPlannedSide && unit->IsEffective())
            unit->hide = 0;
    }
}

} // namespace

float RevealChance(int32_t turn)
{
    // Multiplies the chances of staying hidden on each turn so far. Turn 1 keeps 0.82, so the
    // chance is 0.18; turn 2 keeps 0.82 * 0.79 = 0.648, so it is 0.352. Turn 0 skips the loop and
    // gives 0.
    float kept = 1.0f;
    for (int32_t i = turn; i >= 1; --i) {
        const float factor = static_cast<float>(0.85 - 0.03 * i);
        kept = static_cast<float>(kept * factor);
    }
    return 1.0f - kept;
}

float RevealChanceFor(const Battle& battle, SideNumber side)
{
    return battle.SideHasFixedVehicle(side.Other()) ? 1.0f : RevealChance(battle.currentTurn);
}

void Battle::RunComputerTurn(int32_t side)
{
    Battlefield* map = GetBattlefield();
    busy = 1;
    if (map) {
        map->SetViewState(Battlefield::kViewNoScene);
        map->SetSightCacheEnabled(false);
    }
    Pane* framed = CreateFramedPane(nullptr, false);
    const uint16_t colour = framed->Colour();
    auto* window = new ComputerThinkingWindow;
    gThinkingWindow = window;
    ShowComputerThinking(window, framed, colour);

    const int32_t savedLocalSide = gBattleShell->LocalSide();
    // Taken before SetLocalSide, so the planning code can still tell which side the player sees
    // while the shell's local side is the planned one.
    gPlayersLocalSide = savedLocalSide;
    gBattleShell->SetLocalSide(side);
    const SideNumber planned(side);
    gSideCodeIsOpponent = sideCode != planned.Value() && sideCode != 2;
    gPlannedSide = planned;

    PlanObjectives();
    RandomiseBattleLength(currentTurn > 1, false);
    ObjectList* plan = planGroups[planned];
    // A side that already has a plan in set-up is left as it is; PlanDeployment would delete that
    // plan and build another.
    if (inSetup) {
        if (!plan)
            PlanDeployment();
    } else if (plan && plan->Count() > 0) {
        CollectSideUnits();
        PlanGroups();
        // The extra steps also keep the divisor in SetStepCount above zero when no unit counts.
        // With 10 planned units, each step is 1/16 of the bar.
        window->SetStepCount(CountPlannedUnits(*plan) + kExtraSteps);
        window->Advance();
        if (map)
            map->BuildRouteCostGrid(planned, -1);
        window->AdvanceBy(3);
        if (gSideCodeIsOpponent)
            RevealDraw(*this, planned);
        for (int g = 0; g < plan->Count(); ++g)
            static_cast<PlanGroup*>(plan->GetAt(g))->GiveOrders();
        SpreadCrowdedInfantry();
        PlanSpotterFire();
        TurnImmobileVehicles();
        window->Advance();
        // The grids last until the orders, the spreading, the spotter fire and the turning are all
        // done.
        if (map)
            map->FreeRouteCostGrids();
        window->Advance();
    }

    busy = 0;
    gBattleShell->SetLocalSide(savedLocalSide);
    RandomiseBattleLength(true, false);
    if (map) {
        map->SetViewState(Battlefield::kViewDrawn);
        map->SetSightCacheEnabled(true);
    }
    // The window was placed in this pane, so the global pointer is cleared right after; the
    // deployment code tests it for null before using it.
    DeleteAndNull(framed);
    gThinkingWindow = nullptr;
    if (gApplication) {
        gApplication->DrawFrame();
        if (Pane* root = gApplication->RootPane())
            root->Invalidate();
        gApplication->DrawFrame();
    }
}
