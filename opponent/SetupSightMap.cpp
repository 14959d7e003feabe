/*
 * Rates how well each cell of the planned side's set-up zone sees toward the map edges its enemy
 * owns. BuildSetupSightMap turns edge ownership into one mask of directions, then walks the cells
 * and stores two packed percentages for each cell of the zone. Both percentages come from sight
 * lines traced to sample points, tallied as seen against total. gPlannedSide selects the edges as
 * well as the zone, so it must be set before the build.
 */
#include "opponent/SetupSightMap.h"

#include <cmath>

#include "battle/Battle.h"
#include "framework/Array2D.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "opponent/Deployment.h"
#include "opponent/PlanningGlobals.h"

namespace {

// These fill the 16-bit mask exactly, and the 22.5 degree step below is 360 / 16, so the three
// must change together.
constexpr int32_t kDirections = 16;
// Sample distances in metres: the near band and the far band.
constexpr float kNearRanges[2] = {75.0f, 250.0f};
constexpr float kFarRanges[2] = {500.0f, 1000.0f};

struct SightTally {
    float seen = 0.0f;
    float total = 0.0f;
};

// The first and last direction facing each map edge (0 x = 0, 1 y = height, 2 x = width,
// 3 y = 0); edge 1 wraps through direction 0.
constexpr int32_t kEdgeFirstDirection[4] = {10, 14, 2, 6};

float DirectionX(int32_t d)
{
    return static_cast<float>(std::sin(22.5 * d * 0.017453292519943295));
}

float DirectionY(int32_t d)
{
    return static_cast<float>(std::cos(22.5 * d * 0.017453292519943295));
}

// Beyond the battle's sight distance a sample range is pulled in toward it, the longer ranges
// staying longer.
float SampleRange(float range, float sightDistance)
{
    // With a sight distance of 400 m, 1000 becomes 400 and 500 becomes (0.25 + 0.5) * 400 = 300,
    // while 250 and 75 stay unchanged.
    if (range > sightDistance)
        return (range / 1000.0f * 0.5f + 0.5f) * sightDistance;
    return range;
}

void SampleBand(Battlefield& map, const float (&ranges)[2], float sightDistance, float cx, float cy,
                float eye, uint16_t mask, SightTally& tally)
{
    for (float baseRange : ranges) {
        const float r = SampleRange(baseRange, sightDistance);
        for (int32_t d = 0; d < kDirections; ++d) {
            if (!(mask & (1u << d)))
                continue;
            const float px = cx + r * DirectionX(d);
            const float py = cy + r * DirectionY(d);
            if (px >= 0.0f && py >= 0.0f && px < map.WidthMetres() && py < map.HeightMetres()) {
                tally.total += 1.0f;
                float visibility = 0.0f;
                float distance = 0.0f;
                // The ground alone is rated: units, smoke and weather change before the battle.
                const bool clear =
                    map.TraceLineOfSight(false, false, true, cx, cy, eye, px, py,
                                         static_cast<float>(map.SurfaceHeight(px, py)), visibility, distance);
                if (clear && visibility > 0.0f)
                    tally.seen += 1.0f;
            } else {
                // Ground past the edge counts as half seen.
                tally.seen += 0.25f;
                tally.total += 0.5f;
            }
        }
    }
}

int32_t Percentage(const SightTally& tally)
{
    // The floor of 1 prevents a division by zero when the mask is empty, and the result is then 0.
    // Six points on the map with three seen, plus four past the edge, give seen 3 + 1 = 4 and
    // total 6 + 2 = 8, so 50.
    const float total = tally.total > 1.0f ? tally.total : 1.0f;
    return static_cast<int32_t>(100.0f * tally.seen / total);
}

} // namespace

bool IsSideSetupZone(int32_t zoneCode, SideNumber side)
{
    return side == kAxisSide ? (zoneCode >= 4 && zoneCode <= 6) : (zoneCode >= 1 && zoneCode <= 3);
}

uint16_t SetupSightDirections(const Battle& battle)
{
    const int32_t enemy = gPlannedSide.Other().Value();
    uint16_t mask = 0;
    for (int32_t edge = 0; edge < 4; ++edge) {
        if (battle.edgeOwner[edge] != enemy)
            continue;
        // Five directions span the 90 degrees facing an edge, so adjoining edges share a diagonal.
        // For edge 1 the modulo turns 14 to 18 into 14, 15, 0, 1 and 2.
        for (int32_t k = 0; k < 5; ++k)
            mask |= static_cast<uint16_t>(1u << ((kEdgeFirstDirection[edge] + k) % kDirections));
    }
    return mask;
}

uint16_t RateCellSight(Battle& battle, int32_t i, int32_t j, uint16_t directionMask)
{
    Battlefield* map = battle.GetBattlefield();
    if (!map)
        return 0;
    const float cx = (static_cast<float>(i) + 0.5f) * Battlefield::kCellMetres;
    const float cy = (static_cast<float>(j) + 0.5f) * Battlefield::kCellMetres;
    const auto eye = static_cast<float>(map->GroundHeight(cx, cy));
    const float sightDistance = battle.visibilityRange;
    SightTally nearBand;
    SightTally farBand;
    SampleBand(*map, kNearRanges, sightDistance, cx, cy, eye, directionMask, nearBand);
    SampleBand(*map, kFarRanges, sightDistance, cx, cy, eye, directionMask, farBand);
    // With the far share in the high byte, comparing ratings as plain numbers ranks far sight
    // first and near sight breaks ties. Far 40 and near 70 give 10310; the greatest rating, 25700,
    // fits 16 bits.
    return static_cast<uint16_t>(Percentage(farBand) * 256 + Percentage(nearBand));
}

void BuildSetupSightMap(Battle& battle, Array2D& sightMap)
{
    // Clearing comes before the checks, so an early return leaves no ratings from a previous
    // build.
    sightMap.Clear();
    Battlefield* map = battle.GetBattlefield();
    if (!map || sightMap.IsEmpty() || sightMap.ElementSize() != sizeof(uint16_t))
        return;
    const uint16_t mask = SetupSightDirections(battle);
    const SideNumber side = gPlannedSide;
    for (int32_t i = map->Width() - 1; i >= 0; --i) {
        for (int32_t j = map->Height() - 1; j >= 0; --j) {
            // A map smaller than the grid leaves the grid's other cells at 0.
            if (!sightMap.InBounds(i, j))
                continue;
            if (!IsSideSetupZone(map->Cell(i, j).flags >> kCellZoneShift, side))
                continue;
            sightMap.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j)) =
                RateCellSight(battle, i, j, mask);
        }
    }
}

void DeploymentRoutines::BuildSetupSightMap(Array2D& sightMap)
{
    ::BuildSetupSightMap(battle_, sightMap);
}
