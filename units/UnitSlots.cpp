// The base answers of the unit's virtual operations that the kinds refine.
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "render/Renderer.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

int32_t Unit::UpdateCasualtyCount()
{
    if (casualties != 0)
        recordedCasualties = static_cast<int16_t>(casualties);
    return casualties;
}

void Unit::RefreshPeriodIndex()
{
    periodIndex = static_cast<int32_t>(gForceTable.Row(forceIndex).period);
}

void Unit::SyncPeriodIndexWithVehicle() {}
void Unit::AppendStatusText() {}
int32_t Unit::GetPlanningClass()
{
    return 0;
}
void Unit::KindHook14(Unit*) {}
int32_t Unit::KindHook15()
{
    return 0;
}
bool Unit::CanCommand()
{
    return IsHeadquarters(nullptr);
}
bool Unit::IsArmed()
{
    return true;
}
float Unit::GetEyeHeightOffset()
{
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
bool Unit::KindHook22()
{
    return false;
}

void Unit::SetPosition(float newX, float newY)
{
    x = newX;
    y = newY;
}

void Unit::KindHook25(int32_t) {}
int32_t Unit::GetSupportRoundKind()
{
    return 0;
}
int32_t Unit::GetMarkerClass()
{
    return 5;
}
bool Unit::KindHook32(int32_t*, int32_t*)
{
    return false;
}
bool Unit::KindHook33()
{
    return false;
}
void Unit::EndActionPhase() {}

bool Unit::KindHook36()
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
int32_t Unit::KindHook40(float, float)
{
    return 0;
}
bool Unit::IsActiveOrSpotter()
{
    return IsActive() || IsArtillerySpotter();
}
bool Unit::IsPresent()
{
    return present != 0 && removed == 0;
}

int32_t Unit::GetBasicLoad(int32_t* load)
{
    if (load)
        *load = 0;
    return 0;
}

bool Unit::CanMoveNow()
{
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
void Unit::KindHook51(int32_t) {}
int32_t Unit::GetSpeedClass()
{
    return CanMoveNow() ? 4 : 0;
}
bool Unit::IsVehicleOrMobile()
{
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
bool Unit::KindHook60(Unit*)
{
    return false;
}
bool Unit::KindHook61()
{
    return false;
}
void Unit::KindHook62(Unit*, int32_t, bool, float, float) {}
int32_t Unit::KindHook63()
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
bool Unit::KindHook69(float, float, int32_t)
{
    return false;
}
float Unit::KindHook70()
{
    return 1.0f;
}
bool Unit::CanSee(Unit* other)
{
    return CanSeeUnit(other, nullptr);
}

int32_t Unit::GetWeapon(int32_t* weapon, int32_t* shotKind, int32_t)
{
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
bool Unit::KindHook77()
{
    return false;
}
bool Unit::KindHook80(Unit*, int32_t, int32_t)
{
    return false;
}
bool Unit::KindHook84(bool* flag)
{
    if (flag)
        *flag = false;
    return false;
}

void Unit::KindHook86() {}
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
bool Unit::KindHook91()
{
    return false;
}

bool Unit::KindHook92(float, float, bool* flag)
{
    if (flag)
        *flag = false;
    return false;
}

void Unit::KindHook93() {}
void Unit::KindHook95() {}
void Unit::KindHook96() {}
bool Unit::HasFiringWeapon(bool, bool)
{
    return false;
}
void Unit::KindHook102() {}
bool Unit::KindHook103(int32_t)
{
    return hide != 0;
}
bool Unit::KindHook104(float, float)
{
    return true;
}

bool Unit::KindHook106()
{
    return true;
}
void Unit::KindHook107() {}
float Unit::GetValue(int32_t, int32_t)
{
    return 0.0f;
}
float Unit::KindHook112()
{
    return 1.0f;
}
bool Unit::KindHook113()
{
    return false;
}
void Unit::GetHitLocations(int32_t, Unit*, bool, float, bool, float*, int32_t*, uint8_t*, float*, float*, int32_t*,
                           float)
{
}
int32_t Unit::ComputeSpottedLevel(bool, Unit*)
{
    return 0;
}

float Unit::KindHook119(Unit*)
{
    return 0.0f;
}
void Unit::MovePassengers() {}
void Unit::KindHook123(int32_t) {}
void Unit::KindHook124() {}
void Unit::KindHook125() {}

bool Unit::KindHook127(bool)
{
    return false;
}
bool Unit::KindHook128()
{
    return false;
}
void Unit::PrepareTurn() {}
bool Unit::IsHeadquarters(int32_t*)
{
    return false;
}
bool Unit::IsSquad()
{
    return false;
}
void Unit::KindHook132() {}
void Unit::PlanIdleMove(int32_t) {}
bool Unit::CanFireFromPosition()
{
    return false;
}
bool Unit::KindHook137(float, float, float, Unit**)
{
    return false;
}
bool Unit::KindHook138(bool, Unit*)
{
    return false;
}
void Unit::KindHook141(bool) {}
float Unit::KindHook142()
{
    return 0.0f;
}

void Unit::RollDelay()
{
    const int32_t level = GetQualityLevel();
    const int32_t k = level <= 2 ? 2 * level : level + 2;
    reactionClock = static_cast<uint16_t>(RandomInt(40 * k + 1));
}

void Unit::ApplyModelScale(float* size, float, float, float)
{
    if (!size)
        return;
    // Model units to metres, on all three axes of the placed frame.
    *size *= 28.867f;
    if (gRenderer)
        gRenderer->Scale(*size, *size, *size);
}

float Unit::KindHook146()
{
    return 0.0f;
}
void Unit::SaveTransportLinks(BattleEvent*) {}
void Unit::RestoreTransportLinks(BattleEvent*) {}
void Unit::KindHook149() {}
bool Unit::KindHook150()
{
    return false;
}
void Unit::ExecuteOrder() {}
float Unit::KindHook153(bool, bool)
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
    return 1.0f;
}
