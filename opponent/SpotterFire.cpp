#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/FirePoint.h"
#include "opponent/PlanningGlobals.h"
#include "opponent/SpotterFire.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/NationRules.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// Far enough from any sample point that no bonus for the current target applies.
constexpr float kNoTarget = 99999.0f;
// Points whose sight is traced for each spotter before the final order.
constexpr int kTracedPoints = 20;
// A vehicle of this class is emplaced and draws no fire of its own.
constexpr uint32_t kEmplacedClass = 6;
// The round kind of smoke shells.
constexpr int32_t kSmokeRoundKind = 5;
// Pressure reaches this far from a unit or flag.
constexpr float kPressureReach = 200.0f;

// A list for one step that only names its items.
class NamingList : public ObjectList {
  public:
    NamingList()
    {
        Initialize();
        DisownItems();
    }
};

int CompareScoreDescending(RootObject* a, RootObject* b, void*)
{
    const float sa = static_cast<FirePoint*>(a)->score;
    const float sb = static_cast<FirePoint*>(b)->score;
    return sa > sb ? -1 : (sa < sb ? 1 : 0);
}

// Sums round away from zero with a bias of 0.4.
int32_t AddRounded(int32_t sum, float v)
{
    const float biased = static_cast<float>(sum) + v + (v > 0.0f ? 0.4f : -0.4f);
    return static_cast<int32_t>(biased);
}

struct PointRecord {
    float x = 0.0f;
    float y = 0.0f;
    // Set when the side's own edge runs along y (edge 0 or 2): distances across it count double
    // and a half along y.
    bool alongY = false;
    int32_t edge = 0;
    int32_t value = 0;
    int32_t second = 0;

    // The stretched offset from the other position to the point, and its length.
    float Offset(float ox, float oy, float* dx, float* dy) const
    {
        *dx = x - ox;
        *dy = y - oy;
        if (alongY)
            *dy *= 2.5f;
        else
            *dx *= 2.5f;
        return std::sqrt(*dx * *dx + *dy * *dy);
    }

    // Whether a unit at the offset stands beyond the point, seen from the own edge.
    bool Behind(float dx, float dy) const
    {
        switch (edge) {
        case 0:
            return dx < 0.0f;
        case 1:
            return dy > 0.0f;
        case 2:
            return dx > 0.0f;
        default:
            return dy < 0.0f;
        }
    }
};

bool CountsForPressure(Unit& unit)
{
    if (!unit.active || unit.spottedLevel < 1 || unit.IsCaptured())
        return false;
    if (unit.kind == Unit::kInfantry) {
        const auto* infantry = dynamic_cast<const InfantryUnit*>(&unit);
        return !infantry || infantry->parentVehicle == nullptr;
    }
    if (unit.kind == Unit::kVehicle) {
        const VehicleTypeRecord* type = unit.VehicleType();
        return !type || type->vehicleClass != kEmplacedClass;
    }
    return false;
}

float InfantryStrength(Unit& unit)
{
    if (unit.HasFiringWeapon(false, false))
        return unit.GetValue(0, 0);
    const int32_t starting = unit.GetStartingMen();
    if (starting <= 0)
        return 0.0f;
    return 8.0f * static_cast<float>(unit.GetRemainingMen()) / static_cast<float>(starting);
}

float RearValue(Unit& unit)
{
    float b = unit.GetValue(0, 0);
    if (!unit.HasFiringWeapon(true, true))
        b *= 0.33f;
    else if (!unit.HasFiringWeapon(false, false))
        b *= 0.6f;
    if (unit.GetSpeedClass() <= 1)
        b *= 2.0f;
    if (unit.speed != 0.0f || (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f))
        b *= 0.33f;
    if (!unit.target)
        b *= 0.33f;
    return b;
}

void WeighUnit(PointRecord& point, Unit& unit, SideNumber side)
{
    if (!CountsForPressure(unit))
        return;
    float ux = unit.x;
    float uy = unit.y;
    unit.GetApparentPositionFor(side == kAxisSide, &ux, &uy, nullptr);
    float dx = 0.0f;
    float dy = 0.0f;
    const float d = point.Offset(ux, uy, &dx, &dy);
    if (d >= kPressureReach)
        return;
    const float f = d <= 10.0f ? 1.0f : 1.05263f - 0.0052632f * d;
    const float w = f * f * f * f * f;

    float a = -50.0f;
    float b = 0.0f;
    if (SideNumberOf(unit.side) != SideNumber(gBattleShell->LocalSide())) {
        if (unit.kind == Unit::kInfantry)
            a = InfantryStrength(unit) * 3.0303f * unit.SightScoreAt(unit.x, unit.y, true);
        else
            a = unit.CanMoveNow() ? 20.0f : 1.0f;
        if (!unit.IsActive())
            a *= 0.5f;
        if (point.Behind(dx, dy))
            b = RearValue(unit);
    }
    point.value = AddRounded(point.value, a * w);
    point.second = static_cast<int32_t>(static_cast<float>(point.second) + w * b + 0.4f);
}

// On the first turn: whether the point and the cells two away on each axis all lie in the other
// side's set-up zone.
bool DeepInEnemyZone(const Battle& battle, float x, float y, SideNumber side)
{
    Battlefield* map = battle.GetBattlefield();
    if (!map)
        return false;
    const auto cx = static_cast<int32_t>(x * 0.05f);
    const auto cy = static_cast<int32_t>(y * 0.05f);
    const int32_t low = side == kAxisSide ? 1 : 4;
    const int32_t cells[5][2] = {{cx, cy}, {cx + 2, cy}, {cx - 2, cy}, {cx, cy + 2}, {cx, cy - 2}};
    for (const auto& cell : cells) {
        if (!map->IsCellInside(cell[0], cell[1]))
            return false;
        const int32_t zone = map->Cell(cell[0], cell[1]).flags >> kCellZoneShift;
        if (zone < low || zone > low + 2)
            return false;
    }
    return true;
}

// On the first turn the planned fire also falls on the approaches to the objective flags: the
// items weighed are the battle's flags, whose size class (0 small, 1 large), contested mark and
// holder's nation play the parts of an item's kind, flag byte and nation code. A flag counts
// unless the enemy holds it outright. The landing rounds of the battle's timed-item lists carry
// none of these and are not weighed.
void WeighFlag(PointRecord& point, const ObjectiveFlag& flag, int32_t enemyNation)
{
    if (flag.sizeClass != 0 && flag.sizeClass != 1)
        return;
    if (!flag.contested && flag.holder == enemyNation)
        return;
    float fx = flag.x;
    float fy = flag.y;
    switch (point.edge) {
    case 0:
        fx -= 125.0f;
        break;
    case 1:
        fy += 125.0f;
        break;
    case 2:
        fx += 125.0f;
        break;
    default:
        fy -= 125.0f;
        break;
    }
    float dx = 0.0f;
    float dy = 0.0f;
    const float d = point.Offset(fx, fy, &dx, &dy);
    if (d >= kPressureReach)
        return;
    float v = flag.sizeClass == 1 ? 45.0f : 15.0f;
    if (d > 100.0f)
        v *= 2.0f - 0.01f * d;
    point.value = AddRounded(point.value, v);
}

int32_t TypeWeapon(Unit& unit)
{
    const InfantryTypeRecord* type =
        unit.kind == Unit::kInfantry ? gInfantryTypeTable.Find(unit.typeIndex) : nullptr;
    return type ? static_cast<int32_t>(type->weapon) : 221;
}

int32_t TypeFireField(Unit& unit)
{
    const InfantryTypeRecord* type =
        unit.kind == Unit::kInfantry ? gInfantryTypeTable.Find(unit.typeIndex) : nullptr;
    return type ? type->fireRate : 0;
}

bool IsPlannedSpotter(Unit& unit)
{
    return unit.active && unit.IsArtillerySpotter() && unit.spotterCallIdle &&
           SideNumberOf(unit.side) == gPlannedSide && unit.IsEffective() && !unit.IsPassenger(false) &&
           unit.ammunition[0] != 0;
}

// The point the spotter called its barrage on, or far away without one. The aim error that the
// guns will add when they fire is left out on purpose: the points weighed here are points to call
// on, and a new call on them gets an aim error of its own, so a called point plus its error would
// seldom match the best point again, and the spotter would call afresh, each new call near the
// old point adding a quarter of the call-in time. Played so, computer against computer under fog
// of war (the eight shipped battles, three seeds each), 13 of the computer's barrages came down
// against 18 without the error.
void CurrentBarragePoint(Unit& unit, float* tx, float* ty)
{
    *tx = kNoTarget;
    *ty = kNoTarget;
    if (!unit.areaTarget)
        return;
    unit.GetTargetPosition(tx, ty, nullptr);
}

void PlanSpotter(Battle& battle, Unit& spotter, NamingList& points, int32_t k)
{
    const int32_t weapon = TypeWeapon(spotter);
    const float delay = WeaponDateFactor(spotter.GetNationCode(), weapon, true) /
                        (spotter.ScaleByQuality(1.0f, false) * 60.0f);
    const int32_t need = SpotterNeed(k, battle.currentTurn, battle.lastTurn, delay, TypeFireField(spotter),
                                     spotter.ammunition[0], spotter.casualties != 0);

    float tx = 0.0f;
    float ty = 0.0f;
    CurrentBarragePoint(spotter, &tx, &ty);
    for (int i = 0; i < points.Count(); ++i) {
        auto* point = static_cast<FirePoint*>(points.GetAt(i));
        point->score = (RandomFloat(0.2f) + 0.9f) * point->value;
        point->sightKnown = 0;
        point->score *= TargetBonus(point->x - tx, point->y - ty);
    }
    points.Sort(CompareScoreDescending, nullptr);
    const int traced = std::min(kTracedPoints, points.Count());
    for (int i = 0; i < traced; ++i) {
        auto* point = static_cast<FirePoint*>(points.GetAt(i));
        point->sight = spotter.CanSeePoint(point->x, point->y) ? 1 : 0;
        point->sightKnown = 1;
        if (point->sight)
            point->score *= 3.0f;
    }
    points.Sort(CompareScoreDescending, nullptr);

    for (int i = 0; i < points.Count(); ++i) {
        auto* point = static_cast<FirePoint*>(points.GetAt(i));
        const bool seen = point->sightKnown ? point->sight != 0 : spotter.CanSeePoint(point->x, point->y);
        const float v = seen ? point->score : point->score * 0.33333f;
        if (static_cast<int32_t>(v) >= need) {
            if (spotter.areaTarget && std::fabs(tx - point->x) <= 20.0f && std::fabs(ty - point->y) <= 20.0f)
                return;
            // A point valued for the enemies firing from it is screened with smoke when the
            // battery has smoke rounds at the battle's date. The load table's rating speaks only
            // of the tungsten-cored shot of tank and anti-tank guns, which no battery fires.
            const int32_t smoke =
                point->fromSecondValue && FindWeaponRound(2, weapon, kSmokeRoundKind, nullptr) != 0 ? 1 : 0;
            spotter.SetTarget(nullptr, point->x, point->y, smoke, 2);
            return;
        }
        if (static_cast<float>(need) > point->score) {
            spotter.ClearTarget(true, false);
            return;
        }
    }
}

} // namespace

int32_t SpotterShare(int32_t spotterCount)
{
    return std::max(60 - 5 * spotterCount, 30);
}

int32_t SpotterNeed(int32_t k, int32_t turn, int32_t lastTurn, float delay, int32_t fireField,
                    int32_t firstAmmunition, bool hasCasualties)
{
    const float r = (static_cast<float>(lastTurn) - (static_cast<float>(turn) + delay - 2.0f) * 1.3f) /
                    static_cast<float>(lastTurn);
    int32_t need = r > 0.0f ? static_cast<int32_t>(static_cast<float>(k) * r * r) : 0;
    if (r > 0.0f && fireField > 0)
        need = std::max(
            static_cast<int32_t>(static_cast<float>(40 - firstAmmunition) * 0.5f + static_cast<float>(need)),
            static_cast<int32_t>(static_cast<float>(need) * 0.5f));
    if (turn == 1) {
        const float e = 1.21916f * std::exp(-0.0918793f * delay);
        if (e < 1.0f)
            need = static_cast<int32_t>(static_cast<float>(need) * e);
    }
    const float t = static_cast<float>(turn) + delay;
    if (t >= static_cast<float>(lastTurn - 4))
        need = std::min(need, 1);
    else if (hasCasualties || t >= static_cast<float>(lastTurn / 2))
        need = std::min(need, 5);
    else if (t >= static_cast<float>(lastTurn / 3))
        need = std::min(need, 10);
    return std::max(need, 1);
}

float TargetBonus(float dx, float dy)
{
    if (std::fabs(dx) >= 100.0f || std::fabs(dy) >= 100.0f)
        return 1.0f;
    if (std::fabs(dx) < 5.0f && std::fabs(dy) < 5.0f)
        return 1.8f;
    if (dx * dx + dy * dy <= 10000.0f)
        return 1.4f;
    return 1.0f;
}

int16_t Battle::PointValue(float x, float y, int32_t sideNumber, int16_t* second)
{
    const SideNumber side(sideNumber);
    PointRecord point;
    point.x = x;
    point.y = y;
    point.edge = MapEdgeOfSide(side);
    point.alongY = point.edge == 0 || point.edge == 2;

    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i)
        WeighUnit(point, *static_cast<Unit*>(units.GetAt(i)), side);

    if (currentTurn == 1 && DeepInEnemyZone(*this, x, y, side)) {
        const int32_t enemyNation = SideNationCode(1 - gBattleShell->LocalSide() == 0);
        ObjectList& flags = ObjectiveFlags();
        for (int i = 0; i < flags.Count(); ++i)
            WeighFlag(point, *static_cast<ObjectiveFlag*>(flags.GetAt(i)), enemyNation);
    }

    int32_t secondValue = 0;
    const float sight = visibilityRange;
    if (sight > 100.0f) {
        secondValue = static_cast<int32_t>(static_cast<float>(point.second) * 0.5f);
        if (sight < 500.0f)
            secondValue = static_cast<int32_t>((sight - 100.0f) * 0.0025f * static_cast<float>(secondValue));
    }
    if (second)
        *second = static_cast<int16_t>(secondValue);
    return static_cast<int16_t>(point.value);
}

void Battle::PlanSpotterFire()
{
    NamingList spotters;
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (IsPlannedSpotter(*unit))
            spotters.Append(unit);
    }

    const Battlefield* map = GetBattlefield();
    const int32_t nx = map ? (map->Width() + 1) / 2 : 0;
    const int32_t ny = map ? (map->Height() + 1) / 2 : 0;
    const auto count = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    std::unique_ptr<FirePoint[]> array(new FirePoint[count]);
    NamingList points;
    size_t n = 0;
    for (int32_t i = 0; i < nx; ++i) {
        for (int32_t j = 0; j < ny; ++j) {
            FirePoint& point = array[n++];
            point.x = static_cast<float>(2 * i + 1) * 20.0f + RandomFloat(5.0f) - 2.5f;
            point.y = static_cast<float>(2 * j + 1) * 20.0f + RandomFloat(5.0f) - 2.5f;
            int16_t second = 0;
            const int16_t v = PointValue(point.x, point.y, gPlannedSide.Value(), &second);
            point.value = v;
            if (second > v) {
                point.value = second;
                point.fromSecondValue = 1;
            }
            points.Append(&point);
        }
    }

    const int32_t k = SpotterShare(spotters.Count());
    for (int s = spotters.Count() - 1; s >= 0; --s)
        PlanSpotter(*this, *static_cast<Unit*>(spotters.GetAt(s)), points, k);
}
