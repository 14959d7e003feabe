// What a fortification does while the battle runs: the marks it leaves on the map when set-up
// ends, mines going off under units and cleared by blasts, and hidden obstacles being found.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

constexpr float kMineReach = 10.0f;
constexpr float kWalkingSpeed = 0.011741625f;
constexpr int32_t kPersonnelMineWeapon = 193;
constexpr int32_t kTankMineWeapon = 221;

bool IsBuildingOrRuin(int32_t t)
{
    return (t >= 45 && t <= 50) || t == 26;
}

} // namespace

bool FortificationUnit::ApplyToMap()
{
    switch (Subtype()) {
    case kTrench:
        ApplyTrench();
        return true;
    case kRoadblock:
        StampObstacle(kRoadblockTerrain);
        return false;
    case kWire:
        StampObstacle(kWireTerrain);
        return false;
    default:
        return false;
    }
}

void FortificationUnit::ApplyTrench()
{
    Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    if (!map)
        return;
    float xs[8], ys[8];
    ComputeFootprint(xs, ys, true);
    // The two ends of the length axis: the mid-points of corners 0, 3 and of corners 1, 2.
    const float ends[2][2] = {{(xs[1] + xs[2]) * 0.5f, (ys[1] + ys[2]) * 0.5f},
                              {(xs[0] + xs[3]) * 0.5f, (ys[0] + ys[3]) * 0.5f}};
    float points[5][2];
    points[0][0] = (4.0f * ends[0][0] + x) * 0.2f;
    points[0][1] = (4.0f * ends[0][1] + y) * 0.2f;
    points[1][0] = (2.0f * ends[0][0] + 3.0f * x) * 0.2f;
    points[1][1] = (2.0f * ends[0][1] + 3.0f * y) * 0.2f;
    points[2][0] = x;
    points[2][1] = y;
    points[3][0] = (2.0f * ends[1][0] + 3.0f * x) * 0.2f;
    points[3][1] = (2.0f * ends[1][1] + 3.0f * y) * 0.2f;
    points[4][0] = (4.0f * ends[1][0] + x) * 0.2f;
    points[4][1] = (4.0f * ends[1][1] + y) * 0.2f;
    // The marks are hidden from the enemy as the trench itself is: they belong to its side.
    gSpecialMarkSide = side;
    for (const auto& p : points)
        map->AddImpactEvents(p[0], p[1], 0.0f, true, false, true, facing, SideNumberOf(side), false);
}

void FortificationUnit::StampObstacle(int32_t terrainType)
{
    Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    if (!map)
        return;
    float xs[8], ys[8];
    ComputeFootprint(xs, ys, true);
    const float c0[3] = {xs[0], ys[0], 0.0f};
    const float c1[3] = {xs[1], ys[1], 0.0f};
    const float c2[3] = {xs[2], ys[2], 0.0f};
    const float c3[3] = {xs[3], ys[3], 0.0f};
    map->StampShape(c0, c1, c2, terrainType, 0.0f);
    map->StampShape(c0, c3, c2, terrainType, 0.0f);
}

void FortificationUnit::UpdateTick()
{
    if (IsMineField() && active && gBattle && gBattle->stepClock % 4 == 0) {
        ObjectList& units = gBattle->UnitList();
        for (int32_t i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (CheckMineContact(unit, this))
                TriggerMine(unit);
        }
    }
    UpdateBehaviour();
    UpdateSpottedLevel(false, false);
    if (pendingChange) {
        SaveSnapshot();
        pendingChange = 0;
    }
    ++lastStep;
}

bool FortificationUnit::CheckMineContact(Unit* unit, FortificationUnit* field)
{
    if (!unit->IsPresent())
        return false;
    if (unit->speed == 0.0f && !(unit->heightAboveGround > 0.0f && unit->heightAboveGround < 1.0f))
        return false;
    if (unit->IsCaptured())
        return false;
    if (unit->kind != kInfantry && unit->kind != kVehicle)
        return false;
    return std::fabs(unit->x - field->x) <= kMineReach && std::fabs(unit->y - field->y) <= kMineReach;
}

float FortificationUnit::MineChance(Unit* unit)
{
    const float v = unit->speed;
    float p = 0.0f;
    const int32_t s = Subtype();
    if (s == kPersonnelMines) {
        if (unit->kind != kInfantry)
            return -1.0f;
        p = 0.05f * (v + std::max(v - kWalkingSpeed, 0.0f));
        p = p * std::sqrt(static_cast<float>(std::max(unit->GetRemainingMen(), 0))) / 3.0f;
    } else {
        if (unit->kind != kVehicle)
            return -1.0f;
        p = 0.05f * std::fabs(v);
        if (s == kMineChain) {
            auto* vehicle = static_cast<VehicleUnit*>(unit);
            // A crew that can see out and is told to go carefully finds the chain.
            if (!vehicle->buttonedUp && unit->waypointCount > 0 &&
                gOrderTypeTable.Row(unit->waypoints[0].orderType).fortFlag != 0)
                p *= 0.1f;
        }
    }
    p = p * 4.0f * static_cast<float>(kMaxDetonations - detonations) * 0.05f;
    if (spottedLevel != kHidden)
        p *= 0.5f;
    return p;
}

void FortificationUnit::TriggerMine(Unit* unit)
{
    const float p = MineChance(unit);
    if (p < 0.0f || !(RandomUnit() < p))
        return;
    const bool personnel = Subtype() == kPersonnelMines;
    const bool wasHidden = spottedLevel == kHidden;
    detonations = static_cast<int8_t>(std::min<int32_t>(detonations + 1, kMaxDetonations));
    if (gBattle) {
        BattleEvent* shot = gBattle->AddEvent(0);
        shot->kind = BattleEvent::EventShot;
        shot->shooter = this;
        shot->targetUnit = unit;
        shot->endX = unit->x;
        shot->endY = unit->y;
        shot->endHeight = unit->GetElevation();
        shot->arc = personnel ? 4.0f : 13.0f;
        shot->flightSteps = 0;
        shot->modelCode = 1;
        shot->shotClass = 1;
    }
    PostFireSoundEvent(1, personnel ? kPersonnelMineWeapon : kTankMineWeapon, 1, unit->x, unit->y);
    unit->TakeMineHit(spottedLevel > kHidden ? 1 : 0);
    if (unit->kind == kInfantry)
        unit->RollVoiceSound(34, 80, 0.0f, 3.0f);
    if (wasHidden) {
        spottedLevel = kRevealed;
        revealedThisPhase = 1;
        pendingChange = 1;
    }
}

void FortificationUnit::TakeHit(float strength, int32_t, ShotRecord* item)
{
    if (!IsMineField() || !item)
        return;
    if (item->shotKind < 2 || item->shotKind > 5)
        return;
    const float r = 0.5f + RandomFloat(1.0f);
    const float cleared = strength * r * 0.001f * static_cast<float>(kMaxDetonations - detonations) + 0.2f;
    const int32_t count = detonations + static_cast<int32_t>(cleared);
    detonations = static_cast<int8_t>(std::min<int32_t>(count, kMaxDetonations));
}

void FortificationUnit::UpdateSpottedLevel(bool, bool)
{
    if (spottedLevel == kRevealed)
        return;
    if (gGameContext && gGameContext->Option(kOptionFogOfWar) == 0) {
        spottedLevel = kRevealed;
        return;
    }
    const int32_t s = Subtype();
    if (s != kRoadblock && s != kWire && s != kMineChain)
        return;
    gFortificationSpotRange = s == kMineChain ? 120.0f : 1200.0f;
    if (--spotTimer > 0)
        return;
    RollFirstCounter();
    if (retryCounter != 0) {
        --retryCounter;
        return;
    }
    retryCounter = 1;
    if (!gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    for (int32_t i = 0; i < units.Count(); ++i) {
        if (IsRevealedBy(static_cast<Unit*>(units.GetAt(i)), this)) {
            spottedLevel = kRevealed;
            pendingChange = 1;
            return;
        }
    }
}

bool FortificationUnit::IsRevealedBy(Unit* unit, FortificationUnit* fortification)
{
    if (unit->side == fortification->side || unit->kind == kFortification || unit->kind == kAircraft)
        return false;
    if (!unit->IsEffective())
        return false;
    float range = gFortificationSpotRange;
    if (unit->kind == kVehicle && static_cast<VehicleUnit*>(unit)->buttonedUp)
        range *= 0.1f;
    const float dx = unit->x - fortification->x;
    const float dy = unit->y - fortification->y;
    const float dz = unit->GetElevation() - fortification->GetElevation();
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > range)
        return false;
    return unit->CanSeeUnit(fortification, nullptr);
}

void FortificationUnit::MarkStructureForDrawing()
{
    if (Subtype() != kTargetPoint || !gBattle || !gGameContext)
        return;
    // The side convention of the visible status: the viewing side's own target points.
    if (side != SideByteOf(SideNumber(gGameContext->LocalSide())))
        return;
    Battlefield* map = gBattle->GetBattlefield();
    if (!map)
        return;
    float ax = x, ay = y, az = 0.0f;
    GetApparentPosition(&ax, &ay, &az);
    if (IsBuildingOrRuin(map->TerrainAt(ax, ay)))
        map->MarkStructureOccupiedAt(ax, ay, heightAboveGround == 1.0f);
}
