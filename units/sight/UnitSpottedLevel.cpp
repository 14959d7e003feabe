// How well the enemy has identified a unit, re-checked on a random timer, with the position it
// is believed to hold when contact is lost.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kFullyIdentified = 5;
constexpr int32_t kEmplacedClass = 6;

int32_t FogOfWarSetting()
{
    return gGameContext ? gGameContext->FogOfWar() : 0;
}

// The call-out a soldier makes on first making out what the unit is.
int32_t SpottingCallOut(Unit& unit)
{
    if (unit.kind == Unit::kVehicle) {
        if (!unit.IsArmored(1, 0))
            return 27;
        return gVehicleTypeTable.Row(unit.typeIndex).vehicleClass == static_cast<uint32_t>(kEmplacedClass)
                   ? 23
                   : 26;
    }
    return unit.HasFiringWeapon(false, false) ? 25 : 24;
}

void CallOutSighting(Unit& spotted)
{
    if (!gBattle)
        return;
    // The list only points at the battle's units: it must not delete them when it goes.
    PointerList callers;
    callers.Initialize();
    callers.DisownItems();
    ObjectList& units = gBattle->UnitList();
    for (int32_t i = 0; i < units.Count(); ++i) {
        auto* candidate = static_cast<Unit*>(units.GetAt(i));
        if (!Unit::SpottedCalloutFilter(candidate, &spotted))
            callers.Append(candidate);
    }
    if (callers.Count() == 0)
        return;
    auto* caller = static_cast<Unit*>(callers.GetAt(RandomInt(callers.Count())));
    caller->RollVoiceSound(SpottingCallOut(spotted), 100, 0.0f, 2.0f);
}

} // namespace

bool Unit::SpottedCalloutFilter(Unit* candidate, Unit* spotted)
{
    return !(candidate->side != spotted->side && candidate->kind == kInfantry &&
             candidate->CanSeeUnit(spotted, nullptr));
}

float Unit::DistanceToApparentPositionOf(Unit* other)
{
    float ax = other->x;
    float ay = other->y;
    other->GetApparentPosition(&ax, &ay, nullptr);
    return DistanceToGroundPoint(ax, ay);
}

void Unit::UpdateSpottedLevel(bool reset, bool evenWhenAbsent)
{
    const int32_t fog = FogOfWarSetting();
    if (fog == 0) {
        spottedLevel = kFullyIdentified;
        contactLost = refound = 0;
        return;
    }
    if (reset) {
        spotTimer = 0;
        spottingPhase = 0;
    }
    if (!(active || IsMobile()) || IsPassenger(false))
        return;
    if (--spotTimer > 0) {
        if (spottedLevel > 2)
            return;
        // The unit's own step counter paces the re-check, not the battle's clock: the two part
        // between the minutes and for a unit that joins in the middle of one.
        const bool betweenFloors = heightAboveGround > 0.0f && heightAboveGround < 1.0f;
        if ((speed == 0.0f && !betweenFloors) || lastStep % 40 != 0)
            return;
    }
    RollFirstCounter();

    const bool fullCheck = spottingPhase == 0;
    int32_t fresh = 0;
    if (fullCheck) {
        spottingPhase = 1;
        const int32_t p = ComputeSpottedLevel(false, nullptr);
        fresh = fog == 1 && p > 0 ? kFullyIdentified : p;
    } else {
        --spottingPhase;
        if (spottedLevel == 0)
            return;
        int32_t p = ComputeSpottedLevel(false, nullptr);
        if (fog == 1 && p > 0)
            p = kFullyIdentified;
        fresh = p < spottedLevel ? p : spottedLevel;
    }

    if (fresh > 0) {
        if (contactLost) {
            contactLost = 0;
            gUnitPanelRedraw = true;
        }
    } else {
        refound = 0;
    }

    if (fresh > spottedLevel) {
        if (fresh >= 3 && spottedLevel < 3 && RandomInt(100) < 75 && (kind == kInfantry || kind == kVehicle))
            CallOutSighting(*this);
        if (fresh == 1 && spottedLevel == 0) {
            // A first vague sighting places the unit up to 40 m off on each axis.
            positionErrorX = static_cast<int8_t>(RandomInt(81) - 40);
            positionErrorY = static_cast<int8_t>(RandomInt(81) - 40);
        }
        spottedLevel = fresh;
        gUnitPanelRedraw = true;
    } else if (fresh == 0 && (active || evenWhenAbsent)) {
        DetachFromAttackers(true, false);
        if (spottedLevel == 1) {
            spottedLevel = 0;
        } else if (IsActive()) {
            if (IsCaptured()) {
                spottedLevel = 0;
            } else {
                // The enemy keeps seeing it where it was last made out.
                contactLost = 1;
                lastKnownX = x;
                lastKnownY = y;
            }
        }
        gUnitPanelRedraw = true;
    }

    // Contact still lost: when the enemy can see the place where it last knew the unit, it finds
    // that place empty, and the unit is no longer shown there.
    if (contactLost && fullCheck && ComputeSpottedLevel(true, nullptr) > 0) {
        contactLost = 0;
        refound = 1;
        gUnitPanelRedraw = true;
    }
}
