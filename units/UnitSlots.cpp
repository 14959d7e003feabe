// The base answers of the unit's virtual operations that the kinds refine.
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "render/Renderer.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

int32_t Unit::UpdateCasualtyCount()
{
    // A count of zero leaves the recorded figure as it was, so this call cannot wipe out losses
    // recorded earlier.
    if (casualties != 0)
        recordedCasualties = static_cast<int16_t>(casualties);
    return casualties;
}

void Unit::RefreshPeriodIndex()
{
    // The period is a copy taken from the force's row, so it has to be refreshed after forceIndex
    // changes.
    periodIndex = static_cast<int32_t>(gForceTable.Row(forceIndex).period);
}

void Unit::SyncPeriodIndexWithVehicle() {}
void Unit::AppendStatusText() {}
int32_t Unit::GetPlanningClass()
{
    return 0;
}
void Unit::NoteAirTarget(Unit*) {}
int32_t Unit::GetOpticsClass()
{
    return 0;
}
bool Unit::CanCommand()
{
    // The level is not wanted here, so a kind that overrides IsHeadquarters must accept a null
    // pointer.
    return IsHeadquarters(nullptr);
}
bool Unit::IsArmed()
{
    return true;
}
float Unit::GetEyeHeightOffset()
{
    // With no offset the eye sits at the unit's elevation, and UnitEyeDistance between two such
    // units equals UnitDistance3D.
    return 0.0f;
}
int32_t Unit::GetCommandTier()
{
    return 0;
}
bool Unit::IsWaitingOffMap()
{
    return false;
}
bool Unit::ApplyToMap()
{
    return false;
}

void Unit::SetPosition(float newX, float newY)
{
    // Only the map point moves; heightAboveGround and facing keep their values.
    x = newX;
    y = newY;
}

void Unit::ReturnWounded(bool) {}
int32_t Unit::GetSupportRoundKind()
{
    return 0;
}
int32_t Unit::GetMarkerClass()
{
    return 5;
}
bool Unit::AddAmmunitionValue(int32_t*, int32_t*)
{
    // Neither total is touched, so sums the caller is running stay as they are.
    return false;
}
bool Unit::IsHiding()
{
    return false;
}
void Unit::EndActionPhase() {}

bool Unit::HasOrderType2()
{
    return false;
}
bool Unit::HasOptics()
{
    return false;
}
float Unit::GetFightingStrength()
{
    return 0.0f;
}
int32_t Unit::GetCrowdingRank(float, float)
{
    return 0;
}
bool Unit::IsActiveOrSpotter()
{
    return IsActive() || IsArtillerySpotter();
}
bool Unit::IsPresent()
{
    // Both marks count: a unit that is active but has a non-zero removed code is not present.
    return active != 0 && removed == 0;
}

int32_t Unit::GetBasicLoad(int32_t* load)
{
    // The result is cleared even though there is no load, so a caller that passed a pointer reads
    // 0 and not an unset value.
    if (load)
        *load = 0;
    return 0;
}

bool Unit::CanMoveNow()
{
    // CanMoveAtAll, GetSpeedClass and IsVehicleOrMobile build on this answer, so a kind that
    // overrides it changes those base answers too.
    return immobilised == 0;
}
bool Unit::CanMoveAtAll()
{
    return CanMoveNow();
}

bool Unit::IsMobile()
{
    return true;
}
void Unit::TakeMineHit(bool) {}
int32_t Unit::GetSpeedClass()
{
    return CanMoveNow() ? 4 : 0;
}
bool Unit::IsVehicleOrMobile()
{
    // A vehicle passes even when immobilised; another kind must be able to move now.
    return kind == kVehicle || CanMoveNow();
}
int32_t Unit::GetRemainingMen()
{
    return 0;
}
bool Unit::IsArmored(int32_t, int32_t)
{
    return false;
}
bool Unit::IsPassenger(bool)
{
    return false;
}
bool Unit::IsCaptured()
{
    return false;
}
bool Unit::WasFreed()
{
    return false;
}
void Unit::EmptyOp59() {}
bool Unit::CanObserve(Unit*)
{
    return false;
}
bool Unit::IsFiringFromBuilding()
{
    return false;
}
void Unit::SetMovementOrder(Unit*, int32_t, bool, float, float) {}
int32_t Unit::GetUnreportedCasualties()
{
    return 0;
}
bool Unit::IsUnarmed()
{
    return false;
}
float Unit::GetHeading()
{
    return facing;
}
bool Unit::IsPointInFireRange(float, float, int32_t)
{
    return false;
}
float Unit::GetCloseRangeFactor()
{
    return 1.0f;
}
bool Unit::CanSee(Unit* other)
{
    return CanSeeUnit(other, nullptr);
}

int32_t Unit::GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t)
{
    // Both results are optional and are filled in even when there is no weapon, so the caller can
    // test for kNoWeapon.
    if (weapon)
        *weapon = kNoWeapon;
    if (shotKind)
        *shotKind = 0;
    return 0;
}

bool Unit::IsArtillerySpotter()
{
    return false;
}
bool Unit::HasWeapon188()
{
    return false;
}
bool Unit::CanCarry(Unit*, int32_t, int32_t)
{
    return false;
}
bool Unit::CanUseTopWeapon(bool* flag)
{
    if (flag)
        *flag = false;
    return false;
}

void Unit::TakeNearMiss() {}
float Unit::GetAttackValue(float, int32_t*, bool, bool)
{
    return 0.0f;
}
bool Unit::IsWithinWeaponRange(float, int32_t, float)
{
    return false;
}
bool Unit::HasAnyWeaponMount(int32_t)
{
    return false;
}
bool Unit::HasWeapon(int32_t)
{
    return false;
}
bool Unit::IsOutOfAmmunition()
{
    return false;
}

bool Unit::IsInBarrageArea(float, float, bool* flag)
{
    if (flag)
        *flag = false;
    return false;
}

void Unit::UpdateWhileAbsent() {}
void Unit::UpdateBehaviour() {}
void Unit::CheckThreats() {}
bool Unit::HasFiringWeapon(bool, bool)
{
    return false;
}
void Unit::DropBlockedWaypoints() {}
bool Unit::IsIdleOrder(bool)
{
    // The base has no orders to look at and goes by the hide flag alone, ignoring its argument.
    return hide != 0;
}
bool Unit::CanBearOnPoint(float, float)
{
    return true;
}

bool Unit::IsSteady()
{
    return true;
}
void Unit::EnterBattle() {}
float Unit::GetValue(int32_t, int32_t)
{
    return 0.0f;
}
float Unit::GetAvailabilityFactor()
{
    return 1.0f;
}
bool Unit::CanSplit()
{
    return false;
}
// None of the result pointers is written, so the caller must set its arrays and counts beforehand.
void Unit::GetHitLocations(int32_t, Unit*, bool, float, bool, float*, int32_t*, uint8_t*, float*, float*,
                           int32_t*, float)
{
}
int32_t Unit::ComputeSpottedLevel(bool, Unit*)
{
    return 0;
}

float Unit::GetSpottingRange(Unit*)
{
    return 0.0f;
}
void Unit::MovePassengers() {}
void Unit::PostEngineSound(int32_t) {}
void Unit::PlayEngineSound() {}
void Unit::UpdateFatigue() {}

bool Unit::HasDirectFireWeapon(bool)
{
    return false;
}
bool Unit::ArrivesWithParent()
{
    return false;
}
void Unit::PrepareTurn() {}
bool Unit::IsHeadquarters(int32_t*)
{
    // The level is left untouched, which is why CountsAsHeadquarters sets it to 0 before asking.
    return false;
}
bool Unit::IsSquad()
{
    return false;
}
void Unit::MarkStructureForDrawing() {}
void Unit::PlanIdleMove(int32_t) {}
bool Unit::CanFireFromPosition()
{
    return false;
}
bool Unit::FindCrowdingUnit(float, float, float, Unit**)
{
    // The found unit is not written on false, so it may be read only after a true answer.
    return false;
}
bool Unit::SpreadOutFrom(bool, Unit*)
{
    return false;
}
void Unit::UpdateGroundTilt(bool) {}
float Unit::GetTiltAlongTurret()
{
    return 0.0f;
}

void Unit::RollDelay()
{
    const int32_t level = GetQualityLevel();
    // The factor rises by 2 a level up to level 2 and by 1 after that: levels 0 to 4 give 0, 2, 4,
    // 5 and 6. Level 1 therefore draws with a bound of 81 and level 3 with 201.
    const int32_t k = level <= 2 ? 2 * level : level + 2;
    reactionCountdown = static_cast<uint16_t>(RandomInt(40 * k + 1));
}

void Unit::ApplyModelScale(float* size, float, float, float)
{
    // The size is both input and result: a caller's 2.0 comes back as 57.734, so a second call on
    // the same variable would scale it again. Without a renderer the size is still converted, but
    // with a null size nothing is scaled at all.
    if (!size)
        return;
    // Model units to metres, on all three axes of the placed frame.
    *size *= 28.867f;
    if (gRenderer)
        gRenderer->Scale(*size, *size, *size);
}

float Unit::GetTurnRate()
{
    return 0.0f;
}
void Unit::SaveTransportLinks(BattleEvent*) {}
void Unit::RestoreTransportLinks(BattleEvent*) {}
void Unit::SetWeaponMode() {}
bool Unit::BoardVehicle()
{
    return false;
}
void Unit::ExecuteOrder() {}
float Unit::GetAimTime(bool, bool)
{
    return 0.1f;
}
float Unit::GetFireRange(bool, int32_t)
{
    return 0.1f;
}
float Unit::GetMoveSpeed(float*)
{
    return 0.0f;
}
float Unit::GetDistanceFactor(float)
{
    // A factor of 1 leaves whatever it multiplies unchanged.
    return 1.0f;
}
