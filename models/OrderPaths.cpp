// A unit's plotted orders in the 3-D view: its legs as tapes over the ground in each order's line
// style and, for the selected unit, a marker and a label at every waypoint. Clicks hit the legs of
// other units (selecting them) and the markers of the selected unit (selecting the waypoint).
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/Rect.h"
#include "map/Battlefield.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

// The scale of a waypoint marker at view levels 0 to 8. The marker shapes are about 1.5 to 2 units
// high before scaling, so a pyramid of height 2 stands 0.9 high at level 0 and 34 at level 8.
constexpr float kMarkerSizes[9] = {0.45f, 0.7f, 1.25f, 2.0f, 2.75f, 2.4f, 5.4f, 9.3f, 17.0f};
// Order types with a part of their own here.
constexpr int32_t kShootOrder = 14;
constexpr int32_t kFollowOrder = 16;
constexpr int32_t kHaltOrder = 17;
constexpr int32_t kWaypointMoveScreenMode = 7;

enum : int {
    kEmbarkText = 45101,
    kFollowVehicleText = 45102,
    kDisembarkText = 45103,
    kShootText = 45104,
    kHideText = 45105,
    kFastText = 45106,
    kMoveText = 45107,
};

// Keeps a level inside the nine marker sizes: -1 becomes 0 and 12 becomes 8, so the table is not
// read past its ends.
int32_t LevelIndex(int32_t level)
{
    return level < 0 ? 0 : (level > 8 ? 8 : level);
}

int32_t ViewerLevel(const Battlefield& map)
{
    return LevelIndex(map.ViewLevel(Battlefield::ViewedSide()));
}

uint16_t Pixel(int r, int g, int b)
{
    return gApplication ? gApplication->MakePixel(r, g, b) : 0;
}

// A box standing on the point: four sides and the top, each face's colour given (the +y face
// and the top share one), faces wound to show from outside.
void DrawMarkerBox(Renderer& r, float h, float height, const float xPlus[3], const float yMinus[3],
                   const float yPlusAndTop[3], const float xMinus[3])
{
    r.SetColor(xPlus[0], xPlus[1], xPlus[2]);
    r.DrawQuad(h, -h, 0.0f, h, -h, height, h, h, height, h, h, 0.0f);
    r.SetColor(yMinus[0], yMinus[1], yMinus[2]);
    r.DrawQuad(-h, -h, 0.0f, -h, -h, height, h, -h, height, h, -h, 0.0f);
    r.SetColor(yPlusAndTop[0], yPlusAndTop[1], yPlusAndTop[2]);
    r.DrawQuad(h, h, 0.0f, h, h, height, -h, h, height, -h, h, 0.0f);
    r.DrawQuad(-h, -h, height, -h, h, height, h, h, height, h, -h, height);
    r.SetColor(xMinus[0], xMinus[1], xMinus[2]);
    r.DrawQuad(-h, h, 0.0f, -h, h, height, -h, -h, height, -h, -h, 0.0f);
}

// The three-sided pyramid of an intermediate waypoint, one colour a side.
void DrawMarkerPyramid(Renderer& r, const float colours[3][3])
{
    // The base is an equilateral triangle with sides of 2, centred on the point: its corners lie
    // 1.155 from the centre. Only the three sloping sides are drawn, not the base.
    constexpr float kApex = 2.0f;
    r.SetColor(colours[0][0], colours[0][1], colours[0][2]);
    r.DrawTriangle(0.0f, 0.0f, kApex, 0.0f, 1.155f, 0.0f, 1.0f, -0.577f, 0.0f);
    r.SetColor(colours[1][0], colours[1][1], colours[1][2]);
    r.DrawTriangle(0.0f, 0.0f, kApex, 1.0f, -0.577f, 0.0f, -1.0f, -0.577f, 0.0f);
    r.SetColor(colours[2][0], colours[2][1], colours[2][2]);
    r.DrawTriangle(0.0f, 0.0f, kApex, -1.0f, -0.577f, 0.0f, 0.0f, 1.155f, 0.0f);
}

void DrawWaypointMarker(Renderer& r, int32_t orderType, int32_t markerKind, bool nextIsHalt)
{
    // A halt has its own violet box, whatever the marker kind, so this comes before the kind is
    // looked at.
    if (orderType == kHaltOrder) {
        static constexpr float kXPlus[3] = {0.53f, 0.0f, 0.66f}, kYMinus[3] = {0.58f, 0.0f, 0.73f},
                               kYPlus[3] = {0.62f, 0.0f, 0.78f}, kXMinus[3] = {0.66f, 0.0f, 0.83f};
        DrawMarkerBox(r, 0.646f, 0.646f, kXPlus, kYMinus, kYPlus, kXMinus);
        return;
    }
    int32_t k = markerKind;
    // A waypoint followed by a halt turns from a pyramid into a box of the same colour: red 0
    // becomes 1, white 2 becomes 3. Kinds that are boxes already stay as they are.
    if (nextIsHalt && (k == 0 || k == 2))
        ++k;
    // White markers dim toward yellow on snow-covered ground (conditions 6 to 8).
    const int32_t season = gBattle ? gBattle->SeasonCode() : 0;
    // Only the blue part is multiplied, so full white turns from (1, 1, 1) to (1, 1, 0.5). The red
    // markers have no blue and do not change.
    const float m = season >= 6 && season <= 8 ? 0.5f : 1.0f;
    switch (k) {
    case 0: {
        static constexpr float kRed[3][3] = {{0.8f, 0.0f, 0.0f}, {0.9f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
        DrawMarkerPyramid(r, kRed);
        break;
    }
    case 2: {
        const float white[3][3] = {{0.8f, 0.8f, 0.8f * m}, {0.9f, 0.9f, 0.9f * m}, {1.0f, 1.0f, m}};
        DrawMarkerPyramid(r, white);
        break;
    }
    case 1: {
        static constexpr float kA[3] = {0.8f, 0.0f, 0.0f}, kB[3] = {0.88f, 0.0f, 0.0f},
                               kC[3] = {0.94f, 0.0f, 0.0f}, kD[3] = {1.0f, 0.0f, 0.0f};
        DrawMarkerBox(r, 0.76f, 1.52f, kA, kB, kC, kD);
        break;
    }
    case 3: {
        const float a[3] = {0.8f, 0.8f, 0.8f * m}, b[3] = {0.88f, 0.88f, 0.88f * m},
                    c[3] = {0.94f, 0.94f, 0.94f * m}, d[3] = {1.0f, 1.0f, m};
        DrawMarkerBox(r, 0.76f, 1.52f, a, b, c, d);
        break;
    }
    default:
        break;
    }
}

} // namespace

float WaypointMarkerSize(int32_t viewLevel)
{
    return kMarkerSizes[LevelIndex(viewLevel)];
}

// Selects the map's line style for the next tape, so it must be called before the line is drawn.
// An order type without a record, or no map, leaves the style selected earlier in force.
void OrderPathColour(int32_t orderType, bool plotting, bool vehicle)
{
    const OrderTypeRecord* record = gOrderTypeTable.Find(PathOrderType(orderType, vehicle));
    Battlefield* map = Battlefield::Current();
    if (!record || !map)
        return;
    map->SelectLineStyle(static_cast<int32_t>(plotting ? record->plotLineStyle : record->pathLineStyle));
}

// Leg i runs from waypoint i - 1 to waypoint i, and leg 0 starts at the unit itself. The first leg
// is drawn first, then the others from the last back to 1: with three waypoints the order is 0, 2,
// 1.
void Unit::DrawOrderPath()
{
    if (waypointCount <= 0 || !IsSeenByViewer())
        return;
    const int32_t count = waypointCount < kMaxWaypoints ? waypointCount : kMaxWaypoints;
    // The bound makes the question false for the last waypoint, which has no next order, and keeps
    // the read inside the array.
    auto nextIs = [&](int32_t i, int32_t type) { return i < count && waypoints[i].orderType == type; };
    const Waypoint& first = waypoints[0];
    const auto* infantry = dynamic_cast<InfantryUnit*>(this);
    // Infantry on its way to board, with one waypoint left, gets a leg in the follow style. The
    // marker kind of -1 tells DrawOrderLeg to draw no marker and to take the label from the
    // vehicle.
    if (infantry && count == 1 && infantry->boardingVehicle)
        DrawOrderLeg(false, false, false, -1, 0, kFollowOrder, 0, first.x, first.y, first.height, x, y,
                     GetElevation());
    else
        DrawOrderLeg(nextIs(1, kHaltOrder), nextIs(1, kShootOrder), first.hide != 0, first.plotState, 0,
                     first.orderType, 0, first.x, first.y, first.height, x, y, GetElevation());
    for (int32_t i = count - 1; i >= 1; --i) {
        const Waypoint& to = waypoints[i];
        const Waypoint& from = waypoints[i - 1];
        DrawOrderLeg(nextIs(i + 1, kHaltOrder), nextIs(i + 1, kShootOrder), to.hide != 0, to.plotState, i,
                     to.orderType, 0, to.x, to.y, to.height, from.x, from.y, from.height);
    }
}

// Draws the tape, then for the selected unit the marker and label at the "to" end. The same calls
// serve drawing and picking: in pick mode r.pickHit tells whether the part just drawn was hit, so
// it is cleared before the tape and again before the marker.
void Unit::DrawOrderLeg(bool nextIsHalt, bool nextIsShoot, bool hideFlag, int32_t markerKind, int32_t index,
                        int32_t orderType, int32_t, float toX, float toY, float toZ, float fromX, float fromY,
                        float fromZ)
{
    Battlefield* map = Battlefield::Current();
    if (!map || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    const bool picking = r.pickMode != 0;
    const bool selected = gBattle && gBattle->selectedUnit == this;
    const int32_t level = ViewerLevel(*map);
    const int32_t mode = gGameContext ? gGameContext->ScreenMode() : 0;

    // The leg; the selected unit's own legs are not picked, so that a click finds its markers.
    if (!picking || !selected) {
        // A hit left by something drawn earlier would otherwise be credited to this unit.
        r.pickHit = false;
        OrderPathColour(orderType, false, kind == kVehicle);
        map->DrawTargetLine(true, level >= 6, toX, toY, toZ, fromX, fromY, fromZ);
        if (r.pickHit)
            map->SetMarkerValue(this);
    }
    // Past this point the unit is the selected one, which also proves that gBattle is not null. A
    // group selection shows the tapes alone.
    if (!selected || gBattle->groupSelection)
        return;
    // Read once, before a hit on the marker can change selectedIndex, so that the bounds reset
    // before the marker and the outline taken after it belong to the same waypoint.
    const bool selectedWaypoint = index == gBattle->selectedIndex;

    // Height of the label over the waypoint. With a marker it grows with the marker's scale, from
    // 1.35 at level 0 to 51 at level 8, and so stays above the tallest shape, the pyramid of
    // height 2.
    float labelLift = 3.0f;
    if (markerKind != -1) {
        r.pickHit = false;
        // Starts the bounds afresh so that the outline encloses this marker and nothing drawn
        // before it.
        if (selectedWaypoint)
            r.ResetScreenBounds();
        r.PushMatrix();
        // Moved first and scaled second: the other way round, the waypoint's coordinates would be
        // scaled too.
        r.Translate(toX, toY, toZ);
        const float s = WaypointMarkerSize(level);
        r.Scale(s, s, s);
        labelLift = 3.0f * s;
        DrawWaypointMarker(r, orderType, markerKind, nextIsHalt);
        r.PopMatrix();
        if (r.pickHit && IsSeenByViewer())
            gBattle->selectedIndex = index;
        if (selectedWaypoint) {
            Rect rect;
            r.TakeScreenBounds(rect);
            // The outline is green while a waypoint is being moved, yellow otherwise.
            r.DrawRectOutline2D(rect,
                                mode == kWaypointMoveScreenMode ? Pixel(0, 230, 0) : Pixel(255, 255, 50));
        }
    }

    // The label.
    if (picking || (selectedWaypoint && mode == kWaypointMoveScreenMode))
        return;
    float lx = toX, ly = toY;
    // From level 5 up the label stands 3 units aside in both x and y as well as above.
    if (level >= 5) {
        lx += 3.0f;
        ly += 3.0f;
    }
    // Turns lx and ly from map into screen coordinates in place; a point that cannot be projected
    // gets no label.
    if (!r.ProjectPoint(&lx, &ly, toZ + labelLift, true))
        return;
    PString63 text;
    if (markerKind == -1) {
        const auto* infantry = dynamic_cast<InfantryUnit*>(this);
        const Unit* vehicle = infantry ? infantry->boardingVehicle : nullptr;
        // Boarding a vehicle of the unit's own side reads as embarking; another side's vehicle, or
        // none, reads as following.
        text.LoadResource(vehicle && vehicle->side == side ? kEmbarkText : kFollowVehicleText);
    } else {
        const OrderTypeRecord* record = gOrderTypeTable.Find(orderType);
        // A label string of -1 means the word depends on the unit: fast for a vehicle, move for
        // others. A positive value is the string itself, and 0 or a missing record gives no word.
        const int32_t id = record ? record->labelString : 0;
        if (id == -1)
            text.LoadResource(kind == kVehicle ? kFastText : kMoveText);
        else if (id > 0)
            text.LoadResource(id);
        // A passenger has to get out before its first leg, so that word comes at waypoint 0 and
        // takes precedence over the shoot word.
        if (index == 0 && IsPassenger(false))
            text.AppendResource(kDisembarkText);
        else if (nextIsShoot)
            text.AppendResource(kShootText);
    }
    // Tested before the hide word is added, so a waypoint with nothing but a hide flag shows no
    // label.
    if (text.Length() == 0)
        return;
    if (hideFlag)
        text.AppendResource(kHideText);
    Battlefield::DrawBattleViewText(text, static_cast<int32_t>(lx), static_cast<int32_t>(ly), 0, 0, 0, 255,
                                    20, 0, 0, 0);
}
