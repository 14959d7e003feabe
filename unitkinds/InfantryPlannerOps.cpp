#include "unitkinds/InfantryUnit.h"

void InfantryUnit::PlanIdleMove(int32_t flag)
{
    if (GetMoraleState() >= 5)
        return;
    // A route of its own: two waypoints or more, or one that is not a halt.
    if (waypointCount >= 2 || (waypointCount == 1 && waypoints[0].orderType != kHaltOrderType))
        return;
    if (!CanMoveNow())
        return;
    if (!flag && TerrainPropertyAt(1))
        return;
    // A captured unit moves as its captors' for the length of the move.
    const bool captured = IsCaptured();
    if (captured)
        side = side.Other();
    RunIdleMove(flag, 0);
    if (captured)
        side = side.Other();
}

float InfantryUnit::GetDistanceFactor(float distance)
{
    if (!IsSquad() || distance <= 200.0f)
        return 1.0f;
    if (distance < 400.0f)
        return 2.0f - 0.005f * distance;
    return 0.0f;
}

void InfantryUnit::RunIdleMove(int32_t flag, int32_t mode)
{
    // The men look for a better place nearby as any unit would; the flag widens the search.
    PlanMovement(flag != 0, mode != 0);
}
