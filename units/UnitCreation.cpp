#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
UnitSetUp gUnitSetUps[4] = {nullptr, nullptr, nullptr, nullptr};

// The men an infantry unit brought below full strength is short of: the share missing, and now
// and then one man more or less so that equal orders of battle do not come out all alike.
int32_t MissingMen(int32_t men, int32_t strengthPercent)
{
    int32_t n =
        static_cast<int32_t>((1.0f - static_cast<float>(strengthPercent) * 0.01f) * static_cast<float>(men));
    const int32_t r = RandomInt(4);
    if (r == 0 && n < men - 1 && men >= 4)
        ++n;
    else if (r == 3 && n >= 1)
        --n;
    return n;
}
} // namespace

void RegisterUnitSetUp(int32_t kind, UnitSetUp setUp)
{
    if (kind >= 0 && kind < 4)
        gUnitSetUps[kind] = setUp;
}

Unit* CreateAndInitialiseUnit(int32_t kind, int32_t type, int32_t forceIndex, int32_t quality,
                              int32_t infantryValue, int32_t strengthPercent)
{
    const int32_t made = kind == Unit::kVehicle || kind == Unit::kFortification ? kind : Unit::kInfantry;
    Unit* unit = MakeUnitOfKind(made);
    if (!unit)
        return nullptr;
    if (gUnitSetUps[made]) {
        gUnitSetUps[made](unit, type, forceIndex, made == Unit::kFortification ? 0 : quality, infantryValue);
    } else {
        unit->typeIndex = type;
        unit->Initialise(0.0f, 0.0f, 0.0f, forceIndex,
                         made == Unit::kFortification ? unit->quality : quality);
    }
    if (made == Unit::kInfantry && strengthPercent < 100) {
        const int32_t men = gInfantryTypeTable.Row(type).men;
        unit->casualties += MissingMen(men, strengthPercent);
        unit->recordedCasualties = static_cast<int16_t>(unit->casualties);
    }
    return unit;
}
