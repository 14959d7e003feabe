// The command links of the 3-D view: the tape from a unit to the headquarters it answers to, or
// from every unit to a headquarters that answers to nobody.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "map/Battlefield.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kHeadquartersLinkStyle = 13;
constexpr int32_t kSuperiorStyle = 14;

// Only men and vehicles stand in a chain of command; guns in pits and aircraft do not.
bool CommandedKind(Unit& unit)
{
    return unit.kind == Unit::kInfantry || unit.kind == Unit::kVehicle;
}

bool Reachable(Unit* unit)
{
    return unit && unit->active && !unit->IsCaptured();
}

bool InsideMap(const Battlefield& map, const Unit& unit)
{
    return unit.x >= 0.0f && unit.x < map.WidthMetres() && unit.y >= 0.0f && unit.y < map.HeightMetres();
}

} // namespace

int32_t CommandLineStyle(Unit& unit, Unit* headquarters)
{
    if (!headquarters || headquarters == &unit || !Reachable(&unit) || !CommandedKind(unit))
        return -1;
    if (headquarters == unit.headquarters)
        return kHeadquartersLinkStyle;
    if (headquarters == unit.linkedUnit)
        return kSuperiorStyle;
    return -1;
}

void DrawCommandLine(Unit* unit, Unit* headquarters)
{
    Battlefield* map = Battlefield::Current();
    if (!unit || !map)
        return;
    const int32_t style = CommandLineStyle(*unit, headquarters);
    if (style < 0 || !InsideMap(*map, *unit) || !InsideMap(*map, *headquarters))
        return;
    map->SelectLineStyle(style);
    map->DrawTargetLine(true, false, unit->x, unit->y, unit->GetElevation(), headquarters->x, headquarters->y,
                        headquarters->GetElevation());
}

void Unit::ShowCommandLink()
{
    if (!Reachable(this) || !CommandedKind(*this) || !gRenderer || gRenderer->pickMode != 0)
        return;
    // A command link is a play aid: it shows while the play aids do.
    if (gGameContext && gGameContext->Option(HidePlayAidsOption))
        return;
    if (headquarters || !IsHeadquarters(nullptr)) {
        if (Reachable(headquarters))
            DrawCommandLine(this, headquarters);
        else if (Reachable(linkedUnit))
            DrawCommandLine(this, linkedUnit);
        return;
    }
    // A headquarters that answers to nobody shows the units that answer to it.
    if (!gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    for (int32_t k = 0; k < units.Count(); ++k)
        DrawCommandLine(static_cast<Unit*>(units.GetAt(k)), this);
}
