// Smoke and dust marks laid on the map while the minute is computed, and their replay.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapMark.h"
#include "map/MapStructure.h"

namespace {

// Sight lines passing this close to a fallen structure's centre are traced again: the cell's
// half diagonal, so every line through the cell is caught.
constexpr float kCollapseSightReach = 14.2f;

// A mark's look before the wind has its say: seconds it lasts, metres it covers, how thickly it
// screens, and its class (2 thins out over its life).
struct MarkKind {
    float seconds;
    float radius;
    float spread;
    int32_t markClass;
};

// The fixed sizes: 0 a burning wreck's smoke, -1 to -3 the dust of a small, a middling and a
// large collapse, -4 a smoke pot, -5 and below a smoke screen.
constexpr MarkKind kFixedMarks[] = {
    {60.0f, 10.0f, 1.0f, 0}, {20.0f, 8.0f, 0.5f, 2},  {30.0f, 12.0f, 0.7f, 2},
    {45.0f, 16.0f, 0.9f, 2}, {90.0f, 12.0f, 1.0f, 0}, {120.0f, 20.0f, 1.0f, 0},
};
// Any other size is a smoke round of that size: radius 4 m and 1.5 m more a size step.
constexpr float kRoundSeconds = 45.0f;
constexpr float kRoundRadiusBase = 4.0f;
constexpr float kRoundRadiusPerSize = 1.5f;
constexpr float kLargestSize = 14.0f;
// Calm air keeps smoke longest: factors by the wind strength 0..3.
constexpr float kWindFactor[4] = {2.0f, 1.0f, 0.65f, 0.3f};

MarkKind MarkForSize(float size)
{
    if (size <= -5.0f)
        return kFixedMarks[5];
    for (int code = 0; code <= 4; ++code) {
        if (size == -static_cast<float>(code))
            return kFixedMarks[code];
    }
    const float s = std::min(std::max(size, 0.5f), kLargestSize);
    return {kRoundSeconds, kRoundRadiusBase + kRoundRadiusPerSize * s, 1.0f, 0};
}

bool TakesNoMark(int32_t terrain)
{
    return terrain == 19 || terrain == 37 || terrain == 38 || terrain == 39;
}

} // namespace

void Battle::PostMapMarks(float px, float py, float size)
{
    Battlefield* map = GetBattlefield();
    if (!map || !(px >= 0.0f) || !(py >= 0.0f) || !(px < map->WidthMetres()) || !(py < map->HeightMetres()))
        return;
    if (TakesNoMark(map->TerrainAt(px, py)))
        return;
    const MarkKind kind = MarkForSize(size);
    const int32_t wind = std::min(std::max(conditionL, 0), 3);
    const float seconds = kind.seconds * (0.85f + RandomFloat(0.3f)) * kWindFactor[wind];
    int32_t delay = static_cast<int32_t>(std::lround(40.0f * seconds));
    // A mark laid late in the minute appears sooner, so that the replay still shows it.
    for (int halving = 0; halving < 3 && stepClock + delay > 2400; ++halving)
        delay = (delay + 1) / 2;

    BattleEvent* event = AddEvent(delay);
    event->kind = BattleEvent::EventMarkAdded;
    event->x = px;
    event->y = py;
    event->height = 0.0f;
    event->value = currentTurn * 2400 + event->dueStep;
    event->markKind = static_cast<int32_t>(std::lround(40.0f * seconds + static_cast<float>(delay)));
    event->size = kind.radius;
    event->spread = kind.spread;
    event->markClass = kind.markClass;
    AddMapMark(event);

    ShotRecord* refresh = AddTimedItem(nullptr, nullptr, delay + 1, kAlliedByte, 1);
    refresh->marker = 1;
    refresh->markRadius = kind.radius;
    refresh->markLifetime = event->markKind;
    refresh->markDelay = delay;
    refresh->landingX = px;
    refresh->landingY = py;
}

void Battle::AddMapMark(BattleEvent* event)
{
    Battlefield* map = GetBattlefield();
    if (!map || !map->SmokeClouds())
        return;
    auto* mark = new MapMark;
    mark->x = event->x;
    mark->y = event->y;
    mark->startStep = event->value;
    mark->lifetime = event->markKind;
    mark->radius = event->size;
    mark->spread = event->spread;
    mark->kind = event->markClass;
    map->SmokeClouds()->Append(mark);
}

void Battle::RemoveMapMark(BattleEvent* event)
{
    Battlefield* map = GetBattlefield();
    if (!map || !map->SmokeClouds())
        return;
    PointerList& marks = *map->SmokeClouds();
    for (int i = 0; i < marks.Count(); ++i) {
        const auto* mark = static_cast<const MapMark*>(marks.GetAt(i));
        if (mark->x == event->x && mark->y == event->y) {
            marks.RemoveAt(i, true);
            return;
        }
    }
}

void Battle::NoteStructureCollapse(const MapStructure& structure)
{
    Battlefield* map = GetBattlefield();
    if (!map)
        return;
    if (computing)
        map->NoteCollapse(&structure);
    // What stood in the cell no longer screens lines across it.
    map->InvalidateSightCacheNear(structure.CentreX(), structure.CentreY(), kCollapseSightReach);
}
