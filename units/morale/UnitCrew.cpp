// The crew that leaves a knocked-out vehicle or gun and fights on as infantry.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/weapons/SmallArmRules.h"

namespace {

constexpr int32_t kMaxCrew = 8;
constexpr int32_t kTowedClass = 5;
constexpr int32_t kGunClass = 6;
constexpr int32_t kMoveOrder = 20;
constexpr float kStepsPerSpeed = 2666.67f;

int32_t VehicleClass(const Unit& unit)
{
    return unit.kind == Unit::kVehicle
               ? static_cast<int32_t>(gVehicleTypeTable.Row(unit.typeIndex).vehicleClass)
               : -1;
}

bool CrewAlreadyOut(const Unit& unit, int32_t crewType)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other->kind == Unit::kInfantry && other->typeIndex == crewType &&
            other->formationWord == unit.formationWord && other->nameCode == unit.nameCode)
            return true;
    }
    return false;
}

bool BattleOver()
{
    return !gBattle || gBattle->IsOver();
}

} // namespace

Unit* Unit::CreateCrewTeam(bool shaken, bool bailOut)
{
    int32_t m = GetRemainingMen();
    int32_t n = m + casualties;
    if (n > kMaxCrew)
        n = kMaxCrew;
    if (m > n)
        m = n;
    if (n < 1 || m <= 0 || VehicleClass(*this) == kTowedClass)
        return nullptr;
    const int32_t base = CrewTypeBase(GetNationCode());
    if (base < 0)
        return nullptr;
    const int32_t crewType = base + n - 1;
    float crewFacing = facing + RandomFloat(120.0f) + 120.0f;
    if (crewFacing >= 360.0f)
        crewFacing -= 360.0f;
    if (CrewAlreadyOut(*this, crewType))
        return nullptr;

    Unit* crew = MakeUnitOfKind(kInfantry);
    if (!crew)
        return nullptr;
    const bool over = BattleOver();
    auto* crewTeam = dynamic_cast<InfantryUnit*>(crew);
    if (crewTeam) {
        crewTeam->InitialiseFromType(crewType, forceIndex, quality, x, y, crewFacing);
        crewTeam->parentVehicle = this;
    } else {
        crew->typeIndex = crewType;
        crew->Initialise(x, y, crewFacing, forceIndex, quality);
    }
    crew->periodIndex = periodIndex;
    crew->formationWord = formationWord;
    crew->rosterNumber = rosterNumber;
    crew->nameCode = nameCode;
    if (!over)
        crew->InitialiseForType();
    if (ownName)
        crew->ownName = new PString15(*ownName);
    crew->spottedLevel = IsActive() ? spottedLevel : 0;
    // The crew belongs to its vehicle (its parent link above) but does not answer to it: a wreck
    // commands nobody, and naming it as the crew's superior would make its commander an officer.
    crew->crewServing = 1;
    crew->active = over ? 1 : 0;
    // The men lost in the vehicle fall from the crew the way any loss does, so that the arms they
    // carried go with them and the crew holds no more arms than men; they fell earlier and out of
    // sight (no cries), and the vehicle's killer was already credited for them.
    if (crewTeam && n > m) {
        Unit* const firing = gFiringUnit;
        gFiringUnit = nullptr;
        crewTeam->InflictCasualties(n - m, 1.0f, true, false, false);
        gFiringUnit = firing;
    } else {
        crew->casualties = n - m;
    }

    if (kind == kVehicle) {
        crew->SetStress(90.0f, false);
    } else {
        crew->SetStress(stress, false);
        casualties += m;
    }
    if (shaken) {
        crew->ammunition[0] = 0;
        if (crew->GetMoraleState() < 4)
            crew->stress = RandomFloat(600.0f) + 100.0f;
    }
    // Men without a personal weapon of their own take the one the vehicle carried for them.
    auto* vehicle = dynamic_cast<VehicleUnit*>(this);
    if (crewTeam && vehicle && vehicle->selectedSmallArm != static_cast<uint32_t>(kNoSmallArm)) {
        for (int32_t i = 0; i < InfantryUnit::kMemberSlots; ++i)
            if (crewTeam->memberCounts[i] > 0 &&
                crewTeam->memberSmallArms[i] == static_cast<uint32_t>(kNoSmallArm))
                crewTeam->memberSmallArms[i] = static_cast<uint32_t>(
                    ResolveSmallArmCode(static_cast<int32_t>(vehicle->selectedSmallArm), true));
    }
    if (gBattle) {
        // While the minute is computed the unit list is being walked: the crew joins next step.
        if (gBattle->computing)
            gBattle->QueueNewUnit(crew);
        else
            gBattle->AddUnit(crew);
    }

    if (!over) {
        if (BattleEvent* first = crew->SaveSnapshot()) {
            crew->timeStamp = static_cast<uint32_t>(first->dueStep);
            first->dueStep = -2;
        }
        if (VehicleClass(*this) == kGunClass) {
            // The gun's crew falls back behind its piece and looks away from it.
            const float radians = facing * 3.14159265f / 180.0f;
            crew->IssueOrder(x - std::cos(radians) * 10.0f, y - std::sin(radians) * 10.0f, kMoveOrder,
                             nullptr, true, false, false, true);
            crew->facing = facing + 180.0f >= 360.0f ? facing - 180.0f : facing + 180.0f;
        } else {
            if (crewTeam)
                crewTeam->ScatterNearby();
            crew->commandDelay = static_cast<float>(RandomInt(4) + 5);
            int32_t delay = bailOut ? (40 + RandomInt(50)) * 4 : 0;
            const int32_t soonest = static_cast<int32_t>(speed * kStepsPerSpeed + 1.0f);
            if (delay < soonest)
                delay = soonest;
            if (IsArmored(1, 0) && VehicleClass(*this) != kGunClass)
                if (BattleEvent* sound = PostSoundEvent(7))
                    sound->dueStep = static_cast<int16_t>(sound->dueStep + delay);
            if (BattleEvent* second = crew->SaveSnapshot()) {
                second->snapshot.presence = 0;
                second->dueStep = static_cast<int16_t>(second->dueStep + delay);
                crew->timeStamp = static_cast<uint32_t>(second->dueStep);
                second->dueStep = static_cast<int16_t>(second->dueStep - 1);
            }
        }
    }
    Deactivate();
    return crew;
}
