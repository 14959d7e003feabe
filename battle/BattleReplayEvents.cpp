// What the replay does with each recorded event, and the deflected shots the fire code posts.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/ReplayClock.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

void Battle::ExecuteEvent(BattleEvent* event)
{
    if (!event || event->dueStep <= gReplayPrevStep || event->dueStep > gReplayStep)
        return;
    Battlefield* map = GetBattlefield();
    switch (event->kind) {
    case BattleEvent::EventUnitState:
        if (event->snapshot.unit)
            event->snapshot.unit->RestoreSnapshot(event);
        break;
    case BattleEvent::EventShot:
        SpawnShotEffect(event);
        break;
    case BattleEvent::EventSound:
        // Skipping ahead, only the sounds that must always be heard are kept.
        if (!gReplayFastStepping || event->playAlways)
            QueueEventSound(event);
        break;
    case BattleEvent::EventImpact:
        if (map)
            map->ImpactAt(event->x, event->y, event->heavy != 0, false);
        break;
    case BattleEvent::EventStructureHit:
        if (map)
            map->HitStructureAt(event->x, event->y, event->dueStep);
        break;
    case BattleEvent::EventMarkAdded:
        AddMapMark(event);
        break;
    case BattleEvent::EventMarkRemoved:
        RemoveMapMark(event);
        break;
    case BattleEvent::EventDebrisAdded:
        if (map)
            map->AddDebris(*event);
        break;
    case BattleEvent::EventDebrisRemoved:
        if (map)
            map->RemoveItemAt(*event);
        break;
    case BattleEvent::EventStructureMarked:
        if (map)
            map->MarkItemAt(event->x, event->y);
        break;
    case BattleEvent::EventCellRecord:
        if (map)
            map->ApplyStructureEvent(*event);
        break;
    case BattleEvent::EventUnitAction:
        if (event->actionUnit)
            RunUnitAction(event);
        break;
    case BattleEvent::EventCellChanged:
        if (map)
            map->ClearCellDecorationAt(event->x, event->y);
        break;
    case BattleEvent::EventLargeEffect:
        SpawnLargeEffect(event);
        break;
    default:
        break;
    }
}

// A hit report: the struck vehicle keeps it for the report shown over it.
void Battle::RunUnitAction(BattleEvent* event)
{
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(event ? event->actionUnit : nullptr))
        vehicle->ApplyHitReport(event);
}

void Battle::ShotTargetPoint(const BattleEvent& shot, float* outX, float* outY, float* outHeight)
{
    if (shot.targetUnit) {
        *outX = shot.targetUnit->x;
        *outY = shot.targetUnit->y;
        *outHeight = shot.targetUnit->GetElevation();
        return;
    }
    *outX = shot.endX;
    *outY = shot.endY;
    *outHeight = shot.endHeight;
}

void Battle::AddScatteredEvents(const BattleEvent& shot, bool many)
{
    float endX = 0.0f, endY = 0.0f, endHeight = 0.0f;
    ShotTargetPoint(shot, &endX, &endY, &endHeight);
    const float dx = endX - shot.x;
    const float dy = endY - shot.y;
    const float dz = endHeight - shot.height;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float speed = shot.flightSteps > 0 ? distance / static_cast<float>(shot.flightSteps) : 0.0f;
    const float rise = speed * (many ? 0.06f : 0.1f);
    const float a = static_cast<float>(RandomInt(360)) * 0.0174533f;
    float tx = endX + RandomUnit() * 400.0f * std::cos(a);
    float ty = endY + RandomUnit() * 400.0f * std::sin(a);
    float th = endHeight + 40.0f * rise;
    const int32_t n = many ? RandomInt(4) + 3 : 1;
    for (int32_t i = 0; i < n; ++i) {
        BattleEvent* e = AddEvent(0);
        e->kind = BattleEvent::EventShot;
        e->x = endX;
        e->y = endY;
        e->height = endHeight;
        e->modelCode = many ? 7 : 6;
        e->shotClass = 0;
        e->flightSteps = 40;
        e->shooter = nullptr;
        e->targetUnit = nullptr;
        e->arc = 0.0f;
        e->alwaysVisible = 1;
        e->spread = 0.0f;
        e->endX = tx;
        e->endY = ty;
        e->endHeight = th;
        tx += RandomFloat(300.0f) - 150.0f;
        ty += RandomFloat(300.0f) - 150.0f;
        th += RandomFloat(300.0f) - 150.0f;
    }
}
