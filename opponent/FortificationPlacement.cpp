/*
 * Chooses a map cell for each fortification of the side being planned and moves the unit there.
 * The two DeploymentRoutines entry points split the list by type, and each type goes through the
 * same pass: rate the side's set-up zone into a grid, spoil cells near its other units, then hand
 * out the surviving cells one unit at a time. In the grid 0 means outside the zone, 1 the worst
 * cell inside it, and higher is better. Ratings depend on the terrain, the side's map edges and,
 * for type 1 alone, a sight map. gPlannedSide must be set before a call, and units move only while
 * gFreeSetup is on.
 */
#include "opponent/FortificationPlacement.h"

#include "battle/Battle.h"
#include "framework/Array2D.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/ComputerThinkingWindow.h"
#include "opponent/Deployment.h"
#include "opponent/PlanningGlobals.h"
#include "units/Unit.h"

namespace {

// Side of a coarse cell in metres: a position divided by it and truncated gives the cell index.
constexpr float kCellSize = 20.0f;
// The worst score of a cell of the zone; a used or spoiled cell drops to it.
constexpr int32_t kWorstScore = 1;

bool InRange(int32_t t, int32_t low, int32_t high)
{
    return t >= low && t <= high;
}

// Roads, tracks and bridges, along which a block across the way does most.
bool IsRoadLike(int32_t t)
{
    return t == 13 || t == 14 || t == 17 || InRange(t, 51, 61);
}

bool IsZoneOfPlannedSide(int32_t zone)
{
    // Side 0 sets up in zones 4 to 6, side 1 in zones 1 to 3.
    return gPlannedSide == kAxisSide ? InRange(zone, 4, 6) : InRange(zone, 1, 3);
}

// No mask follows the shift, so the zone code has to stay the topmost field of the flags.
int32_t ZoneCodeOf(Battlefield& map, int32_t i, int32_t j)
{
    return map.Cell(i, j).flags >> kCellZoneShift;
}

// Without a map the answer is 0, which is not road-like, so FaceAcrossRoad then leaves the facing
// alone.
int32_t TerrainAt(float x, float y)
{
    Battlefield* map = Battlefield::Current();
    return map ? map->TerrainAt(x, y) : 0;
}

// Type 5 is choosier than types 0 and 6: terrain 14 and 17 do not count as road for it. A road
// cell earns 2000 when IsPassageTerrain holds for both neighbours on opposite sides, and 1000
// otherwise. Off the map counts as such a neighbour too, so a road along the map edge needs only
// the inner side to match.
int32_t RoadBlockScore(int32_t type, int32_t t, float x, float y)
{
    if (IsPassageTerrain(x, y))
        return kWorstScore;
    const bool roadLike = type == 5 ? IsRoadLike(t) && t != 14 && t != 17 : IsRoadLike(t);
    if (!roadLike)
        return 200;
    const bool across = (IsPassageTerrain(x - kCellSize, y) && IsPassageTerrain(x + kCellSize, y)) ||
                        (IsPassageTerrain(x, y - kCellSize) && IsPassageTerrain(x, y + kCellSize));
    if (across)
        return t == 4 ? 1500 : 2000;
    return t == 4 ? 400 : 1000;
}

bool IsTrenchGround(int32_t t)
{
    return InRange(t, 0, 5) || InRange(t, 13, 15) || t == 25 || InRange(t, 27, 29) || t == 35 || t == 57;
}

// Each sight map element packs two shares, the low byte weighing a third and the high byte two
// thirds. A low byte of 60 and a high byte of 30 give about 40, so a score near 80,000. Without a
// map all suitable ground scores a flat 2000.
int32_t TrenchScore(int32_t t, float x, float y, const Array2D* sightMap)
{
    if (!IsTrenchGround(t))
        return 200;
    int32_t score = 2000;
    if (sightMap) {
        const auto ci = static_cast<int64_t>(x / kCellSize);
        const auto cj = static_cast<int64_t>(y / kCellSize);
        float nearPct = 0.0f;
        float farPct = 0.0f;
        // The element size is checked before the read because At takes two bytes per cell, and the
        // bounds because the cell comes straight from a position.
        if (!sightMap->IsEmpty() && sightMap->ElementSize() == 2 && sightMap->InBounds(ci, cj)) {
            const uint16_t value =
                sightMap->At<uint16_t>(static_cast<uint32_t>(ci), static_cast<uint32_t>(cj));
            nearPct = static_cast<float>(value & 0xFF);
            farPct = static_cast<float>(value >> 8);
        }
        score = static_cast<int32_t>((farPct * 0.667f + nearPct * 0.333f) * 2000.0f);
    }
    if (t == 13 || t == 14)
        score /= 2;
    return score;
}

// The order of the tests matters: 4, 20 and 25 would also pass the below-45 test, so the better
// scores must be tried first. Terrain 36, 37 and everything from 45 up ends at 200.
int32_t ObstacleScore(int32_t t)
{
    if (InRange(t, 20, 22) || t == 25 || t == 26 || InRange(t, 30, 32) || t == 35)
        return 2000;
    if (t == 4)
        return 1700;
    if (t < 45 && t != 36 && t != 37)
        return 1000;
    return 200;
}

// Unlisted terrain gets the middling 1000 here, whereas ObstacleScore gives its lowest score to
// what falls through.
int32_t MineScore(int32_t t)
{
    if (InRange(t, 9, 14) || InRange(t, 20, 22) || t == 25 || t == 26 || InRange(t, 30, 32) || t == 35 ||
        t == 38 || t == 39 || t == 45 || InRange(t, 47, 49) || InRange(t, 51, 54) || t == 56 || t == 57)
        return 2000;
    if (t == 37)
        return 200;
    return 1000;
}

// Toward the front: along an axis held by the side at one end only, cells far from the side's own
// edge score more; where nobody holds the other end, only half as much.
float AxisFrontFactor(float p, float size, int32_t farEdge, int32_t nearEdge)
{
    if (!gBattle || size <= 0.0f)
        return 1.0f;
    const int32_t farOwner = gBattle->edgeOwner[farEdge];
    const int32_t nearOwner = gBattle->edgeOwner[nearEdge];
    // Edge owners are side numbers, or 2 for an edge nobody holds.
    const int32_t own = gPlannedSide.Value();
    const bool ownFar = farOwner == own && nearOwner != own;
    const bool ownNear = nearOwner == own && farOwner != own;
    float f = 1.0f;
    // The factor falls from 1 at 40% of the axis to 0 at the side's own far edge. With size 1000
    // and p 700 it is (400 - 700) / 1000 * 1.66667 + 1 = 0.5, or 0.75 if nobody holds the near
    // edge. The branch below mirrors this, rising from 0 at p = 0 to 1 at 60%. When the side holds
    // both ends or neither, the axis has no say.
    if (ownFar && p > 0.4f * size) {
        f = (0.4f * size - p) / size * 1.66667f + 1.0f;
        if (nearOwner == 2)
            f = (f + 1.0f) * 0.5f;
    } else if (ownNear && p < 0.6f * size) {
        f = p * 1.66667f / size;
        if (farOwner == 2)
            f = (f + 1.0f) * 0.5f;
    }
    return f;
}

// The facing of a road block: across the road it stands on.
void FaceAcrossRoad(Unit& unit, float x, float y)
{
    // The first matching pair wins, so a crossroads gets 90. With no road on two opposite sides
    // the unit keeps its facing.
    auto road = [](float px, float py) { return IsRoadLike(TerrainAt(px, py)); };
    if (road(x, y + kCellSize) && road(x, y - kCellSize))
        unit.facing = 90.0f;
    else if (road(x - kCellSize, y) && road(x + kCellSize, y))
        unit.facing = 0.0f;
    else if (road(x + kCellSize, y + kCellSize) && road(x - kCellSize, y - kCellSize))
        unit.facing = 45.0f;
    else if (road(x - kCellSize, y + kCellSize) && road(x + kCellSize, y - kCellSize))
        unit.facing = 135.0f;
}

// A trench runs along the front: across y when the side holds an edge of y only.
void FaceAlongFront(Unit& unit)
{
    if (!gBattle)
        return;
    // Edges 1 and 3 are the two ends of y, and 0 and 2 those of x, matching the arguments
    // RateFortificationCell passes to AxisFrontFactor.
    const int32_t* owner = gBattle->edgeOwner;
    const int32_t own = gPlannedSide.Value();
    const bool alongY = owner[1] == own || owner[3] == own;
    const bool alongX = owner[0] == own || owner[2] == own;
    if (alongY && !alongX)
        unit.facing = 90.0f;
}

// The default of -1 equals no candidate's zone, as those are unsigned, so every candidate ties on
// zone and the spread alone decides.
struct SortContext {
    int32_t zone = -1;
};

// Candidates of the wanted zone first, then the highest spread score.
int CompareCandidates(RootObject* a, RootObject* b, void* context)
{
    const auto& ca = *static_cast<PlacementCandidate*>(a);
    const auto& cb = *static_cast<PlacementCandidate*>(b);
    const int32_t zone = static_cast<SortContext*>(context)->zone;
    const bool wantedA = static_cast<int32_t>(ca.zone) == zone;
    const bool wantedB = static_cast<int32_t>(cb.zone) == zone;
    if (wantedA != wantedB)
        return wantedA ? -1 : 1;
    if (ca.spread != cb.spread)
        return ca.spread > cb.spread ? -1 : 1;
    return 0;
}

// Takes the units of one fortification type out of the list, in their order.
void TakeType(ObjectList& units, int32_t type, ObjectList& batch)
{
    // The index stays put after a removal, because the next unit moves into the freed slot.
    for (int i = 0; i < units.Count();) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit && unit->typeIndex == type) {
            batch.Append(unit);
            units.RemoveAt(i, false);
        } else {
            ++i;
        }
    }
}

// A list that only borrows its units: disowning them keeps them alive when the batch goes out of
// scope.
class BatchList : public ObjectList {
  public:
    BatchList()
    {
        Initialize();
        DisownItems();
    }
};

// One type is fully placed before the next is rated, so later types find the cells taken by
// earlier ones. Units taken out do not return to the caller's list, even if they could not be
// placed.
void PlaceTypes(ObjectList& units, const int32_t* types, int count, const Array2D* sightMap)
{
    for (int k = 0; k < count; ++k) {
        BatchList batch;
        TakeType(units, types[k], batch);
        if (batch.Count() > 0)
            PlaceFortificationBatch(batch, sightMap);
    }
}

} // namespace

// The radius reaches out on each side of the unit's cell: 1 covers 3 by 3 cells, 3 covers 7 by 7.
// Type 1 falls to 0, which skips spoiling altogether.
int32_t FortificationSpoilRadius(int32_t type)
{
    switch (type) {
    case 0:
    case 2:
        return 1;
    case 3:
    case 6:
        return 2;
    case 4:
    case 5:
        return 3;
    default:
        return 0;
    }
}

bool IsPassageTerrain(float x, float y)
{
    Battlefield* map = Battlefield::Current();
    // The bounds are tested before the terrain is read, since callers probe neighbours that may
    // lie beyond the edge.
    if (!map || x < 0.0f || y < 0.0f || x >= map->WidthMetres() || y >= map->HeightMetres())
        return true;
    const int32_t t = map->TerrainAt(x, y);
    return t == 19 || t == 21 || t == 22 || InRange(t, 25, 37) || t == 40 || t == 49;
}

int32_t RateFortificationCell(int32_t i, int32_t j, Unit* unit, const Array2D* sightMap)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !unit)
        return kWorstScore;
    // The centre of the cell: i = 3 gives 3.5 * 20 = 70 metres.
    const auto x = static_cast<float>(static_cast<int32_t>((static_cast<float>(i) + 0.5f) * kCellSize));
    const auto y = static_cast<float>(static_cast<int32_t>((static_cast<float>(j) + 0.5f) * kCellSize));
    if (!unit->CanEnter(x, y, 1))
        return kWorstScore;
    const int32_t t = map->TerrainAt(x, y);
    int32_t score = kWorstScore;
    switch (unit->typeIndex) {
    case 0:
    case 5:
    case 6:
        score = RoadBlockScore(unit->typeIndex, t, x, y);
        break;
    case 1:
        score = TrenchScore(t, x, y, sightMap);
        break;
    case 2:
    case 4:
        score = ObstacleScore(t);
        break;
    case 3:
        score = MineScore(t);
        break;
    default:
        break;
    }
    if (score < 2)
        return score;
    const float f =
        AxisFrontFactor(y, map->HeightMetres(), 1, 3) * AxisFrontFactor(x, map->WidthMetres(), 2, 0);
    // Both axes multiply: 2000 with factors 0.5 and 0.75 becomes 750. The floor of 2 keeps a
    // usable cell at the side's own edge, where the factor nears 0, above the 1 of a refused cell.
    const auto scaled = static_cast<int32_t>(static_cast<float>(score) * f);
    return scaled < 2 ? 2 : scaled;
}

void PlaceFortificationBatch(ObjectList& batch, const Array2D* sightMap)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gBattle || batch.Count() == 0)
        return;
    // The first unit stands for the whole batch, in its type and in the CanEnter test, so all
    // units passed in must share one type.
    auto* first = static_cast<Unit*>(batch.GetAt(0));
    const int32_t type = first->typeIndex;
    const int32_t w = map->Width();
    const int32_t h = map->Height();
    Array2D grid;
    if (!grid.Allocate(4, static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
        return;
    // The grid must start at zero, because cells outside the zone are never written and 0 is what
    // marks them later.
    grid.Clear();
    auto score = [&grid](int32_t i, int32_t j) -> int32_t& {
        return grid.At<int32_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
    };
    for (int32_t i = w - 1; i >= 0; --i)
        for (int32_t j = h - 1; j >= 0; --j)
            if (IsZoneOfPlannedSide(ZoneCodeOf(*map, i, j)))
                score(i, j) = RateFortificationCell(i, j, first, sightMap);

    const int32_t radius = FortificationSpoilRadius(type);
    if (radius > 0) {
        ObjectList& units = gBattle->UnitList();
        for (int k = 0; k < units.Count(); ++k) {
            auto* other = static_cast<Unit*>(units.GetAt(k));
            // Negative positions are skipped before the division: -5 / 20 truncates to 0 and would
            // spoil the first column or row by mistake.
            if (!other || SideNumberOf(other->side) != gPlannedSide || other->x < 0.0f || other->y < 0.0f)
                continue;
            const auto ci = static_cast<int32_t>(other->x / kCellSize);
            const auto cj = static_cast<int32_t>(other->y / kCellSize);
            // Another fortification costs only its own cell, any other unit the full radius. For
            // type 4, a squad at (130, 50) is in cell (6, 2) and spoils columns 3 to 9 and rows 0
            // to 5, row -1 being cut off by the bounds test.
            const int32_t r = other->kind == Unit::kFortification ? 0 : radius;
            for (int32_t i = ci - r; i <= ci + r; ++i)
                for (int32_t j = cj - r; j <= cj + r; ++j)
                    // Only the zone's own cells drop: a cell outside it stays out of reach.
                    if (i >= 0 && j >= 0 && i < w && j < h && score(i, j) != 0)
                        score(i, j) = kWorstScore;
        }
    }

    // Not disowned, unlike BatchList: the candidates are created here and belong to this list.
    ObjectList candidates;
    candidates.Initialize();
    for (int32_t i = w - 1; i >= 0; --i)
        for (int32_t j = h - 1; j >= 0; --j)
            if (score(i, j) != 0)
                candidates.Append(new PlacementCandidate(static_cast<int16_t>(i), static_cast<int16_t>(j),
                                                         score(i, j),
                                                         static_cast<uint16_t>(ZoneCodeOf(*map, i, j))));

    for (int k = 0; k < batch.Count(); ++k) {
        auto* unit = static_cast<Unit*>(batch.GetAt(k));
        // A state of 0 allows any zone of the side, as for mines, which go wherever they do most.
        const int32_t zone = type == 3 || unit->setupZone == 0 ? -1 : static_cast<int32_t>(unit->setupZone);
        for (int c = 0; c < candidates.Count(); ++c) {
            auto* candidate = static_cast<PlacementCandidate*>(candidates.GetAt(c));
            // Drawn afresh for each unit, between 0.6 and 1.4 times the score, so that the layout
            // varies. A cell of 1000 can reach 1400 and beat one of 2000 that drew 1200.
            candidate->spread =
                static_cast<int32_t>((0.6f + RandomFloat(0.8f)) * static_cast<float>(candidate->score));
        }
        SortContext context{zone};
        candidates.Sort(CompareCandidates, &context);
        if (gThinkingWindow)
            gThinkingWindow->Advance();
        auto* best = candidates.Count() > 0 ? static_cast<PlacementCandidate*>(candidates.GetAt(0)) : nullptr;
        // Looking at the top candidate is enough, because the sort puts the wanted zone first: if
        // the top one is of another zone, none of the wanted zone exists and the unit stays where
        // it is.
        const bool placeable = best && (zone < 0 || static_cast<int32_t>(best->zone) == zone);
        if (placeable && gFreeSetup) {
            const float cx = (static_cast<float>(best->i) + 0.5f) * kCellSize;
            const float cy = (static_cast<float>(best->j) + 0.5f) * kCellSize;
            unit->SetPosition(cx, cy);
            // The used cell stays in the list, but the next unit's spread is drawn from this score
            // of 1, so it comes up again only when little else is left.
            best->score = kWorstScore;
            best->spread = kWorstScore;
            if (type == 2)
                unit->facing = RandomFloat(360.0f);
            else if (type == 0)
                FaceAcrossRoad(*unit, cx, cy);
            else if (type == 1)
                FaceAlongFront(*unit);
            // A shift of up to 2 metres each way breaks the regular grid. The centre is 10 metres
            // from the cell's sides, so the unit stays in its cell.
            const float jx = 2.0f - RandomFloat(4.0f);
            const float jy = 2.0f - RandomFloat(4.0f);
            unit->SetPosition(unit->x + jx, unit->y + jy);
        }
        // A trench finishes its placement with its own set-up operation, placed or not: for a
        // fortification that takes its pictures and draws nothing. Its earth marks wait for the end
        // of set-up, when every unit applies itself to the map once.
        if (type == 1)
            unit->InitialiseForType();
    }
}

// Separate from the other types because only the type 1 rating reads the sight map.
void DeploymentRoutines::PlaceFortificationsOfType1(ObjectList& fortifications, Array2D& sightMap)
{
    static const int32_t kTypes[] = {1};
    PlaceTypes(fortifications, kTypes, 1, &sightMap);
}

// The types are placed in the order of this table. Type 1 units are left in the list untouched.
void DeploymentRoutines::PlaceFortifications(ObjectList& fortifications)
{
    static const int32_t kTypes[] = {0, 2, 3, 4, 5, 6};
    PlaceTypes(fortifications, kTypes, 6, nullptr);
}
