// What the map's sight lines read of the battle, gathered in one place so that every change of
// season, weather or clock reaches the map the same way.
#include "battle/Battle.h"
#include "map/Battlefield.h"

namespace {

// Haze row by weather code 0..7 (clear, overcast, rain, fog and rain, fog, thick fog, snow,
// blizzard). Row 0 makes each smoke cloud, vehicle or fire in a line cost the most: in clear air
// a screen stands out against what lies behind it; in murky air the distance has already taken
// most of the view (the spotting rules shorten their ranges by the visibility range), and a
// screen takes away less of what is left.
constexpr int32_t kHazeRowByWeather[8] = {0, 0, 1, 2, 2, 3, 1, 3};

// The battle's own fading of the view with distance is applied by each kind's spotting rules
// from the visibility range and factor; a per-sample factor in the map's lines as well would
// count it twice, so the lines keep full sight.
constexpr float kLineSightFactor = 1.0f;

} // namespace

int32_t Battle::SightWeatherIndex(int32_t code)
{
    return code >= 0 && code < 8 ? kHazeRowByWeather[code] : 0;
}

SightConditions Battle::MapSightConditions() const
{
    SightConditions conditions;
    conditions.season = season >= 0 && season <= 3 ? season : 1;
    conditions.weatherIndex = SightWeatherIndex(weatherCode);
    conditions.sightFactor = kLineSightFactor;
    conditions.turn = currentTurn;
    conditions.step = stepClock;
    // While the minute is computed a smoke mark is posted before it is laid (its start step is
    // its landing); it screens from that step on, when the cache near it is refreshed.
    conditions.firstPlaybackFlag = computing;
    conditions.secondPlaybackFlag = 0;
    return conditions;
}

void Battle::PassSightConditions()
{
    if (Battlefield* map = GetBattlefield())
        map->SetSightConditions(MapSightConditions());
}
