#include "units/fire/FriendlyFire.h"

#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "units/Unit.h"
#include "units/UnitsNear.h"

bool FriendNear(Unit& firer, float px, float py)
{
    if (!gBattle)
        return false;
    ObjectList& units = gBattle->UnitList();
    // Only units within the radius on both axes can answer, so only those the unit grid puts near
    // the point are asked; any one of them is enough.
    static std::vector<int32_t> near;
    near.clear();
    FindUnitsNear(units, px, py, kFriendlyFireRadius, near);
    for (const int32_t i : near) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == &firer || other->side != firer.side || !other->active || other->IsCaptured())
            continue;
        if ((other->kind != Unit::kInfantry && other->kind != Unit::kVehicle) || other->IsArmored(1, 0))
            continue;
        const float dx = other->x - px;
        const float dy = other->y - py;
        if (std::fabs(dx) < kFriendlyFireRadius && std::fabs(dy) < kFriendlyFireRadius &&
            dx * dx + dy * dy < kFriendlyFireRadius * kFriendlyFireRadius)
            return true;
    }
    return false;
}
