// Where each side believes a unit to be: under fog of war the enemy may see it off by its position
// error, or only where contact was lost.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Unit.h"

namespace {

int32_t ViewingSide()
{
    return gGameContext ? gGameContext->ViewingSide() : 0;
}

float Clamp(float value, float high)
{
    return value < 0.0f ? 0.0f : (value > high ? high : value);
}

bool ShowsStoredPositionTo(Unit& unit, int32_t viewingSide)
{
    if (!unit.contactLost || unit.refound)
        return false;
    // The viewing side is a side number; a captured unit fights for the other player.
    if (SideNumberOf(unit.FightingSide()) == SideNumber(viewingSide))
        return false;
    return !(gBattle && gBattle->IsOver());
}

bool ApparentPositionSeenBy(Unit& unit, int32_t viewingSide, float* outX, float* outY, float* outHeight)
{
    const bool stored = ShowsStoredPositionTo(unit, viewingSide);
    const Battlefield* map = Battlefield::Current();
    float px = unit.x;
    float py = unit.y;
    bool truePosition = false;
    if (stored) {
        px = unit.lastKnownX;
        py = unit.lastKnownY;
    } else if (unit.VisibleStatusWithLocalSide(SideNumber(viewingSide), true) == 1) {
        // Made out only vaguely by the side asked for, not by the computing machine's player: the
        // guessed place. A unit's own side always knows where it stands.
        px = unit.x + unit.positionErrorX;
        py = unit.y + unit.positionErrorY;
        if (map) {
            px = Clamp(px, map->WidthMetres());
            py = Clamp(py, map->HeightMetres());
        }
    } else {
        truePosition = true;
    }
    if (outX)
        *outX = px;
    if (outY)
        *outY = py;
    if (outHeight) {
        if (truePosition || unit.kind == Unit::kAircraft)
            *outHeight = unit.GetElevation();
        else
            *outHeight = map ? static_cast<float>(map->GroundHeight(px, py)) : 0.0f;
    }
    return stored;
}

} // namespace

bool Unit::ShowsStoredPosition()
{
    return ShowsStoredPositionTo(*this, ViewingSide());
}

bool Unit::GetApparentPosition(float* outX, float* outY, float* outHeight)
{
    return ApparentPositionSeenBy(*this, ViewingSide(), outX, outY, outHeight);
}

bool Unit::GetApparentPositionFor(bool asSide0, float* outX, float* outY, float* outHeight)
{
    return ApparentPositionSeenBy(*this, asSide0 ? 0 : 1, outX, outY, outHeight);
}

void Unit::GetScreenPosition(int32_t* outX, int32_t* outY)
{
    float sx = x, sy = y;
    // Off screen or behind the eye the clamped position still serves as a place to start from.
    if (gRenderer)
        gRenderer->ProjectPoint(&sx, &sy, GetElevation(), true);
    else
        sx = sy = 0.0f;
    *outX = static_cast<int32_t>(sx + 0.5f);
    *outY = static_cast<int32_t>(sy + 0.5f);
}
