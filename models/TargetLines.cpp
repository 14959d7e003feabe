// A unit's line to its target (a unit or a point on the ground) and, for the selected unit, the
// target's name and distance over its end. What the player may see of the other side's targets is
// decided here: enemy spotters never show theirs, and enemy targets show only in the replay and
// only while the enemy can see them.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "framework/PString.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "models/UnitDrawing.h"
#include "opponent/Distance.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kReplayScreenMode = 8;
constexpr int32_t kLabelledStyle = 16;
constexpr int32_t kWinterUnitStyle = 24;
constexpr int32_t kUnitStyle = 25;
constexpr int32_t kAreaKindStyle = 26;
constexpr int32_t kAreaStyle = 27;

enum : int {
    kEliminatedText = 1130,
    kAbandonedText = 1131,
    kAreaTargetText = 45108,
};

bool InReplay()
{
    return gGameContext && gGameContext->ScreenMode() == kReplayScreenMode;
}

// Snow-covered ground: ground conditions 6 to 8.
bool SnowSeason()
{
    const int32_t code = gBattle ? gBattle->SeasonCode() : 0;
    return code >= 6 && code <= 8;
}

void DrawWhiteLabel(const PString& text, int32_t x, int32_t y)
{
    Battlefield::DrawBattleViewText(text, x, y, 0, 0, 255, 255, 255, 0, 0, 0);
}

} // namespace

Unit* Unit::GetShownTarget()
{
    const auto* infantry = dynamic_cast<InfantryUnit*>(this);
    if (infantry && InReplay()) {
        const OrderTypeRecord* order = gOrderTypeTable.Find(static_cast<int32_t>(infantry->orderType));
        if (order && order->retreatFlag > 0 && order->fireMode == 0)
            return nullptr;
    }
    if (IsLocalPlayers())
        return target;
    Unit* shown = nullptr;
    if (InReplay())
        shown = target && CanSeePoint(target->x, target->y) ? target : nullptr;
    else
        shown = turnStartTarget;
    if (shown && shown->kind == kFortification)
        return nullptr;
    return shown;
}

bool Unit::GetShownAreaTarget(float* outX, float* outY, uint8_t* outKind)
{
    if (!IsLocalPlayers() && !(InReplay() && !IsArtillerySpotter()))
        return false;
    *outX = areaX;
    *outY = areaY;
    *outKind = GetVisibleStatus(false) >= 3 ? offMapFire : 0;
    return areaTarget != 0;
}

void Unit::DrawTargetLineAndLabel(bool withLabels)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gRenderer || gRenderer->pickMode != 0)
        return;
    if ((withLabels && !active) || GetVisibleStatus(false) < 2)
        return;
    if (!IsLocalPlayers() && IsArtillerySpotter())
        return;
    if (gGameContext && gGameContext->Option(HidePlayAidsOption) && InReplay())
        return;

    float endX = 0.0f, endY = 0.0f, endZ = 0.0f, distance = 0.0f;
    int32_t style = kAreaStyle;
    bool mutual = false;
    Unit* shown = GetShownTarget();
    const bool toUnit = shown && (shown->active || keepTarget);
    if (toUnit) {
        endX = shown->x;
        endY = shown->y;
        endZ = shown->GetElevation();
        style = withLabels ? kLabelledStyle : (SnowSeason() ? kWinterUnitStyle : kUnitStyle);
        mutual = shown->GetShownTarget() == this && shown->GetVisibleStatus(false) >= 2;
        distance = Distance3D(x, y, GetElevation(), endX, endY, endZ) + 0.5f;
    } else {
        uint8_t areaKind = 0;
        if (!GetShownAreaTarget(&endX, &endY, &areaKind))
            return;
        endZ = static_cast<float>(map->GroundHeight(endX, endY));
        style = areaKind ? kAreaKindStyle : kAreaStyle;
        distance = DistanceToGroundPoint(endX, endY);
    }
    map->SelectLineStyle(style);
    map->DrawTargetLine(true, mutual, x, y, GetElevation(), endX, endY, endZ);
    if (!withLabels)
        return;

    // An aircraft names itself over its own position, without a distance.
    const bool aircraft = kind == kAircraft;
    float sx = aircraft ? x : endX, sy = aircraft ? y : endY;
    if (!gRenderer->ProjectPoint(&sx, &sy, aircraft ? GetElevation() : endZ, true))
        return;
    const auto px = static_cast<int32_t>(sx), py = static_cast<int32_t>(sy);
    PString63 text;
    if (aircraft) {
        AppendDisplayName(text, false);
    } else if (!toUnit) {
        text.LoadResource(kAreaTargetText);
    } else {
        // The eliminated byte is bailedOut, set when a crew leaves its vehicle or its gun. For a
        // vehicle it and the test below give the same word: waiting off the map is out of action
        // with the crew still aboard. For infantry they part: read by itself the byte would call
        // every squad shot to pieces "Abandoned", since its men never bail out, while the
        // cursor's target text and the unit panel keep "Abandoned" for a unit waiting off the
        // map. The two naming rules contradict each other there; the label follows the panel's,
        // so that one unit is never called one thing here and another there.
        if (!shown->active) {
            text.LoadResource(shown->IsWaitingOffMap() ? kAbandonedText : kEliminatedText);
            text.AppendChar(' ');
        }
        shown->AppendDisplayName(text, false);
    }
    DrawWhiteLabel(text, px, std::max(py - 38, 24));
    if (aircraft)
        return;
    PString63 metres;
    metres.AssignNumber(static_cast<int32_t>(distance));
    metres.AppendChar('m');
    DrawWhiteLabel(metres, px, std::max(py - 26, 12));
}

void Unit::DrawTargetLinesToUnit()
{
    if (!active || GetVisibleStatus(false) < 2 || !gBattle)
        return;
    ObjectList& units = gBattle->UnitList();
    for (int32_t i = 0; i < units.Count(); ++i)
        DrawTargeterLine(static_cast<Unit*>(units.GetAt(i)), this);
}

void DrawTargeterLine(Unit* u, Unit* target)
{
    if (u && u->GetShownTarget() == target && target->GetShownTarget() != u &&
        u->GetVisibleStatus(false) >= 2)
        u->DrawTargetLineAndLabel(false);
}
