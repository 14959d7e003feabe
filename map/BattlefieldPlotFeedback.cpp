// What the order being plotted would mean at the cursor, drawn over the battle view every frame:
// a line on the ground in a style that says whether the order is possible, and a few lines of
// text beside the cursor point.
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapItemLookup.h"
#include "map/UnitNearPoint.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/CycleRules.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/weapons/SmallArmRules.h"

namespace {

// Turns the order being plotted into a ground line and short text lines. DrawPlottingFeedback
// picks a drawer from the screen mode. The drawers take the selected unit from gBattle, return
// when there is none, and read the hovered unit and ground point from cursorUnit and cursorPoint.
// A drawer sets the line style or colour before it calls DrawTargetLine, then projects the far end
// to pixels and stacks its text around that spot. The text goes through DrawShadowedText, which
// can also keep a record of it.
constexpr char kDegreeSign = static_cast<char>(0xB0);
// Stands for having no round to fire: with it the vehicle branch of DrawFireTargetFeedback shows
// neither targeting text nor a chance.
constexpr int32_t kNoAmmunition = 11;
constexpr int32_t kPillboxClass = 6;
constexpr int32_t kSewerOrder = 33;
constexpr int32_t kScootOrder = 29;

Unit* Selected()
{
    return gBattle ? gBattle->selectedUnit : nullptr;
}

bool Alive(const Unit& unit)
{
    return unit.active != 0;
}

// The point to screen pixels; the answer says whether it is in front and inside the view.
bool Project(float x, float y, float z, int32_t& sx, int32_t& sy)
{
    float px = x, py = y;
    // ProjectPoint works in place, so it gets copies. Without a renderer the answer is false and
    // sx and sy hold the truncated world coordinates.
    const bool shown = gRenderer && gRenderer->ProjectPoint(&px, &py, z, false);
    sx = static_cast<int32_t>(px);
    sy = static_cast<int32_t>(py);
    return shown;
}

// The terrain at a point as the viewing side may name it.
void TerrainAtPoint(Unit& unit, float x, float y, PString& text)
{
    // The lookup side is a global, so it is changed for this one call and then put back; otherwise
    // later lookups would run with the setting made here.
    const uint8_t kept = gMapItemLookupOwnSide;
    gMapItemLookupOwnSide = 1;
    unit.TerrainDescriptionAtPoint(text, x, y, nullptr);
    gMapItemLookupOwnSide = kept;
}

bool IsSkiMove(int32_t orderType)
{
    // Takes an order type, not an order code: plotOrderCode must go through FindOrderTypeIndex
    // first, while waypoints hold the type already. A type without a record counts as no ski move.
    const OrderTypeRecord* record = gOrderTypeTable.Find(orderType);
    return record && record->skisAllowed != 0;
}

} // namespace

// Draws and records independently: with noteFeedback set, the text is noted even when there is no
// pane. The note keeps position, text and main colour, but not the alignment, font or shadow
// colour. Notes are only appended here.
void Battlefield::DrawShadowedText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                                   uint8_t r, uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG,
                                   uint8_t shadowB)
{
    if (viewPane_)
        viewPane_->DrawTextShadowed(text, x, y, align, font, r, g, b, shadowR, shadowG, shadowB, true);
    if (noteFeedback) {
        NotedText noted;
        noted.x = x;
        noted.y = y;
        noted.rgb[0] = r;
        noted.rgb[1] = g;
        noted.rgb[2] = b;
        noted.text = text.CString();
        notedFeedback.push_back(noted);
    }
}

// Modes 3 and 12 share a drawer with 2 and 10, and the drawer tells them apart by asking
// gBattleShell for the mode again, so screenMode has to agree with the shell. Mode 7 is move
// feedback without the planned line. Mode 8 and unlisted modes draw nothing.
void Battlefield::DrawPlottingFeedback(int32_t screenMode)
{
    switch (screenMode) {
    case 1:
        DrawDirectFireFeedback();
        return;
    case 2:
    case 3:
        DrawMoveFeedback(1);
        return;
    case 4:
        DrawAreaFireFeedback();
        return;
    case 5:
        DrawCoverArcFeedback(0);
        return;
    case 6:
        DrawCoverArcFeedback(1);
        return;
    case 7:
        DrawMoveFeedback(0);
        return;
    case 9:
        DrawPlacementFeedback(1, 0);
        return;
    case 10:
    case 12:
        DrawPlacementFeedback(0, 0);
        return;
    case 11:
        DrawPlacementFeedback(1, 1);
        return;
    default:
        return;
    }
}

// Traces sight from the selected unit's eye to the target, draws the line, then writes rows of
// text for either a hovered unit or bare ground. A nonzero area means area fire, which adds the
// range check, the spotter cases and smoke. If the trace itself fails, nothing is drawn.
void Battlefield::DrawFireTargetFeedback(uint8_t area)
{
    Unit* s = Selected();
    if (!s)
        return;
    Unit* t = cursorUnit;
    const float* p = cursorPoint;
    const float ex = s->x, ey = s->y, ez = s->GetEyeHeightOffset() + s->GetElevation();
    float qx = p[0], qy = p[1], qz = p[2];
    if (t) {
        // Over a unit, the aim moves from the cursor to where the unit appears to stand, raised to
        // its eye height.
        t->GetApparentPosition(&qx, &qy, &qz);
        qz += t->GetEyeHeightOffset();
    }
    // The blocking point starts out at the target, so it is defined even if the trace leaves it
    // alone.
    float sight = 0.0f, d = 0.0f, bx = qx, by = qy, bz = qz;
    if (!TraceLineOfSight(false, true, false, ex, ey, ez, qx, qy, qz, sight, d, &bx, &by, &bz))
        return;
    const float qmx = qx, qmy = qy;
    const float* o = plotOrigin;

    // At most one of these flags stays set, with reset before reference point before adjust. The
    // third text row is chosen from them later, so line style and wording agree. They can only be
    // set when the point is in sight.
    bool reset = false, referencePoint = false, adjust = false;
    if (sight > 0.0f && area && s->IsArtillerySpotter()) {
        adjust = s->CheckAdjustFire(p[0], p[1], &reset);
        if (reset) {
            SelectLineStyle(15);
            adjust = false;
        } else if (FindUnitNearPoint(qmx, qmy, s->side)) {
            SelectLineStyle(3);
            referencePoint = true;
            adjust = false;
        } else {
            SelectLineStyle(adjust ? 20 : 21);
        }
        DrawTargetLine(true, true, o[0], o[1], o[2], qx, qy, qz);
    } else if (sight > 0.0f) {
        if (s->IsPointInFieldOfFire(p[0], p[1])) {
            // The sight value doubles as brightness: 0.4 gives the colour (0, 0.4, 0.4), so a
            // poorer view draws a darker line.
            if (gRenderer)
                gRenderer->SetColor(0.0f, sight, sight);
            DrawTargetLine(false, true, o[0], o[1], o[2], qx, qy, qz);
        } else {
            SelectLineStyle(13);
            DrawTargetLine(true, true, o[0], o[1], o[2], qx, qy, qz);
        }
    } else {
        // A blocked line is drawn as two pieces that meet at the blocking point, one on to the
        // target and one back to the plot origin, so the player sees where sight ends.
        SelectLineStyle(14);
        DrawTargetLine(true, true, bx, by, bz, qx, qy, qz);
        SelectLineStyle(22);
        DrawTargetLine(true, true, bx, by, bz, o[0], o[1], o[2]);
    }

    int32_t sx = 0, sy = 0;
    // The answer is ignored here, so the text is drawn even when the point lies outside the view.
    Project(qx, qy, qz, sx, sy);
    const bool outOfRange = area && !s->IsWithinWeaponRange(d, 0, 1.0f);
    // Only blue varies: 220 for direct fire, 255 for area fire in range, and 0, which turns the
    // text yellow, for area fire out of range.
    const uint8_t r = 220, g = 255, b = !area ? 220 : (outOfRange ? 0 : 255);
    // The text goes on the side away from the plot origin, clear of the line: with the origin at
    // 100 and the target at 300 it starts at 340, with the origin at 400 at 260.
    const int32_t x = plotOriginScreen[0] < sx ? sx + 40 : sx - 40;
    const int32_t y0 = sy + 4;
    // Rows are 13 pixels apart. Distance is at y0, name or terrain at +13, the main verdict at
    // +26, and details from +39 down.
    auto text = [&](const PString& line, int32_t y) { DrawShadowedText(line, x, y, 0, 0, r, g, b, 0, 0, 0); };

    PString63 line;
    if (outOfRange)
        line.AppendResource(47300);
    else {
        line.AppendNumber(static_cast<int32_t>(d + 0.5f));
        line.AppendResource(47301);
    }
    text(line, y0);

    if (t) {
        line.Clear();
        const bool fortification = t->kind == Unit::kFortification;
        // An inactive target gets a word for its state instead of its side, unless it still shows
        // a stored position. An active fortification gets no prefix at all.
        if (!Alive(*t) && !t->ShowsStoredPosition()) {
            line.AppendResource(t->IsWaitingOffMap() ? 47302 : (t->IsArmed() ? 47303 : 47304));
            line.AppendChar(' ');
        } else if (!fortification) {
            line.AppendResource(t->side == s->side ? 47305 : 47306);
            line.AppendChar(' ');
        }
        t->AppendDisplayName(line, false);
        text(line, y0 + 13);
        // An own unit in sight needs no verdict. One out of sight goes on, so that the blocked
        // text still appears.
        if (sight > 0.0f && t->side == s->side)
            return;
        PString63 third;
        // How well the viewing side knows the target, read the same here, for "IMMOBILIZED" and
        // for the hull-down test: an own unit is known fully. How well the enemy has made out an
        // own unit is the enemy's knowledge and is never told to the player.
        const int32_t status = t->GetVisibleStatus(false);
        // Set only when the target is in sight, smoke is not being plotted against it, its status
        // is above 1 and it is active. The setup-zone text below depends on it.
        bool kindCase = false;
        if (sight <= 0.0f) {
            third.AppendResource(47307);
        } else if (area && plotSmoke) {
            third.AppendResource(47308);
        } else if (status <= 1 || !t->IsActive()) {
        } else {
            DrawHullDownMark(r, g, b);
            kindCase = true;
            // Row +39 is where the immobilised text goes, so details that would start there move
            // down: a vehicle's from 39 and 52 to 52 and 65, an infantry unit's terrain from 39 to
            // 65, past the fire value at 52.
            const int32_t immobile = t->immobilised != 0;
            if (t->kind == Unit::kVehicle) {
                const int32_t ammunition =
                    s->HasAnyWeaponMount(0) ? s->ChooseAmmunition(t, 0) : kNoAmmunition;
                if (ammunition != kNoAmmunition) {
                    if (Alive(*t)) {
                        PString63 info;
                        s->TargetingInfoText(&info, ammunition, t);
                        text(info, y0 + (immobile ? 52 : 39));
                        // Asked from the target toward the selected unit, the reverse of
                        // DrawHullDownMark, with the same text resource.
                        auto* vehicle = dynamic_cast<VehicleUnit*>(t);
                        if (vehicle && vehicle->HasLineOfSightTo(s)) {
                            PString63 hull;
                            hull.AppendResource(47309);
                            text(hull, y0 + (immobile ? 65 : 52));
                        }
                    }
                    // The estimate runs with the hovered unit in place as the target. The unit's
                    // real target must be restored before anything can return, or hovering would
                    // change whom it fires at.
                    Unit* kept = s->target;
                    s->target = t;
                    const float chance = s->EstimateFireChance(ammunition, 0, t, 0, 0);
                    s->target = kept;
                    third.AppendResource(47310);
                    // The fraction is cut off, not rounded: 0.379 shows as 37%.
                    third.AppendNumber(static_cast<int32_t>(100.0f * chance));
                    third.AppendChar('%');
                }
            } else if (t->kind == Unit::kInfantry && !t->IsPassenger(false)) {
                PString63 terrain;
                terrain.AppendResource(47311);
                t->TerrainDescriptionText(terrain, nullptr);
                text(terrain, y0 + (immobile ? 65 : 39));
                if (s->kind == Unit::kInfantry && !s->HasWeapon(0)) {
                    PString63 fire;
                    fire.AppendResource(47312);
                    fire.AppendNumber(static_cast<int32_t>(s->GetAttackValue(d, nullptr, true, true)));
                    text(fire, y0 + 52);
                }
                int32_t weapon = 0, shotKind = 0;
                t->GetWeapon(&weapon, &shotKind, 0);
                // This trace runs backwards, from the target to the selected unit's position,
                // using the shot kind of the target's own weapon. The result is shown as a
                // percentage.
                const float e = t->TraceSightTo(s->x, s->y, s->GetElevation(), false, false, false, shotKind,
                                                false, nullptr);
                third.AppendResource(47313);
                third.AppendNumber(static_cast<int32_t>(100.0f * e));
                third.AppendChar('%');
            }
        }
        if (kindCase) {
            const int32_t weaponKind = s->GetWeaponKind();
            // Laid on registered ground until the gun first acts: the byte the fire rule reads.
            if (weaponKind >= 2 && weaponKind <= 4 && !s->observation && t->IsInSetupZone()) {
                if (third.Length() > 0)
                    third.AppendSpaces(2);
                third.AppendResource(47314);
            }
        }
        if (third.Length() > 0)
            text(third, y0 + 26);
        // Stands apart from the sight check, so a target behind cover still gets this row,
        // provided its status is at least 4. Vehicles of the pillbox class are left out.
        if (Alive(*t) && t->immobilised && status >= 4) {
            const VehicleTypeRecord* type = t->VehicleType();
            if (!(t->kind == Unit::kVehicle && type && type->vehicleClass == kPillboxClass)) {
                PString63 stuck;
                stuck.AppendResource(47315);
                text(stuck, y0 + 39);
            }
        }
        return;
    }

    line.Clear();
    TerrainAtPoint(*s, p[0], p[1], line);
    text(line, y0 + 13);
    if (area) {
        auto* infantry = dynamic_cast<InfantryUnit*>(s);
        const float dx = qmx - s->x, dy = qmy - s->y;
        // Demolition charges are what the squad uses on a point this close, not hand grenades.
        if (infantry && infantry->assaultLevel > 0 && std::sqrt(dx * dx + dy * dy) <= 30.0f) {
            PString63 use;
            use.AppendResource(47316);
            text(use, y0 + 39);
        }
    }
    if (sight > 0.0f)
        DrawHullDownMark(r, g, b);
    // Direct fire at visible ground is finished here; the third row is for blocked points and area
    // fire.
    if (sight > 0.0f && !area)
        return;
    // Area fire may count as observed through CanObservePoint although the direct trace is
    // blocked. For direct fire only the trace counts.
    const bool observed = sight > 0.0f || (area && s->CanObservePoint(qmx, qmy));
    PString63 third;
    if (reset || referencePoint || adjust) {
        third.AppendResource(reset ? 47317 : (referencePoint ? 47318 : 47319));
        if (plotSmoke) {
            third.AppendSpaces(2);
            third.AppendResource(47308);
        }
    } else if (!observed) {
        third.AppendResource(47307);
    } else if (plotSmoke) {
        third.AppendResource(47308);
    } else {
        third.AppendResource(47320);
    }
    if (area && s->IsActiveSpotter()) {
        third.AppendChar(' ');
        third.AppendResource(47321);
    }
    text(third, y0 + 26);
}

// Marks the selected vehicle itself, so the text stands at its own screen position rather than at
// the cursor. A vehicle with no usable bow gun must pass IsArmored to get a mark. With no
// selection the cast yields null and the function returns.
void Battlefield::DrawHullDownMark(uint8_t r, uint8_t g, uint8_t b)
{
    Unit* s = Selected();
    auto* vehicle = dynamic_cast<VehicleUnit*>(s);
    if (!vehicle)
        return;
    const int32_t bowGuns = vehicle->UsableBowGunCount();
    if (bowGuns <= 0 && !vehicle->IsArmored(2, 0))
        return;
    bool hullDown = false;
    if (Unit* t = cursorUnit) {
        // A usable bow gun makes any living target count. Without one, the target needs a weapon
        // mount, or a status of 2 or less.
        const bool counts =
            Alive(*t) && (bowGuns > 0 || t->HasAnyWeaponMount(0) || t->GetVisibleStatus(false) <= 2);
        hullDown = counts && vehicle->HasLineOfSightTo(t);
    } else {
        hullDown = vehicle->IsHullDownTowardPoint(cursorPoint[0], cursorPoint[1]);
    }
    int32_t sx = 0, sy = 0;
    if (!hullDown || !Project(vehicle->x, vehicle->y, vehicle->GetElevation(), sx, sy))
        return;
    PString255 text;
    text.AppendResource(47309);
    if (bowGuns > 0)
        text.AppendResource(SmallArmClassCode(vehicle->BowSmallArm()) == 2 ? 47322 : 47323);
    DrawShadowedText(text, sx, sy, 0, 0, r, g, b, 0, 0, 0);
}

// With plotting set, it plans the move and draws its line; otherwise only the text appears. The
// text stands above the point, at 8 and 21 pixels, and is dropped when the point is out of view.
void Battlefield::DrawMoveFeedback(uint8_t plotting)
{
    Unit* s = Selected();
    if (!s)
        return;
    const float z = static_cast<float>(GroundHeight(cursorPoint[0], cursorPoint[1]));
    bool valid = true;
    if (plotting) {
        const Unit::MoveLine path = s->PlanMoveLine(cursorPoint[0], cursorPoint[1]);
        valid = path.accepted;
        const OrderTypeRecord* record = gOrderTypeTable.Find(PathOrderType(path.orderType, path.vehicle));
        // Style 16 marks a refused move and also covers an order type without a record, which has
        // no style of its own to read.
        SelectLineStyle(valid && record ? static_cast<int32_t>(record->plotLineStyle) : 16);
        DrawTargetLine(true, false, path.fromX, path.fromY, path.fromHeight, path.toX, path.toY, z);
    }
    float px = cursorPoint[0], py = cursorPoint[1], pz = z;
    PString63 first;
    if (Unit* t = cursorUnit) {
        t->GetApparentPosition(&px, &py, &pz);
        first.AppendResource(t->side == s->side ? 47324 : 47325);
    } else {
        TerrainAtPoint(*s, cursorPoint[0], cursorPoint[1], first);
    }
    int32_t sx = 0, sy = 0;
    if (!Project(px, py, pz, sx, sy))
        return;
    DrawShadowedText(first, sx, sy - 8, 0, 0, 130, 255, 255, 0, 0, 0);
    PString63 second;
    // The first matching case wins, so mode 3 hides the scoot, sewer and ski texts.
    const int32_t mode = gBattleShell->ScreenMode();
    if (mode == 3) {
        second.AppendResource(47326);
    } else if (plotOrderCode == kScootOrder && gBattle && gBattle->selectedIndex < 0) {
        second.AppendResource(47327);
    } else if (plotOrderCode == kSewerOrder && plotting) {
        if (!valid) {
            second.AppendResource(47328);
        } else {
            const float dx = px - s->x, dy = py - s->y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // A tenth of the distance plus 2, cut to a whole number: a distance of 85 gives 10.5
            // and shows 10.
            second.AppendNumber(static_cast<int32_t>(0.1f * distance + 2.0f));
            second.AppendResource(47329);
        }
    } else if (plotting) {
        auto* infantry = dynamic_cast<InfantryUnit*>(s);
        if (infantry && infantry->onSkis && !IsSkiMove(FindOrderTypeIndex(plotOrderCode))) {
            // The ski text appears only if the path so far is all ski moves, so it comes with the
            // first leg that breaks this. With no waypoints the flag stays true and the first leg
            // can trigger it.
            bool allSki = true;
            for (int32_t i = 0; i < s->waypointCount; ++i)
                allSki = allSki && IsSkiMove(s->waypoints[i].orderType);
            if (allSki)
                second.AppendResource(47330);
        }
    }
    if (second.Length() > 0)
        DrawShadowedText(second, sx, sy - 21, 0, 0, 130, 255, 255, 0, 0, 0);
}

void Battlefield::DrawCoverArcFeedback(uint8_t secondPoint)
{
    Unit* s = Selected();
    if (!s)
        return;
    const bool seen = s->CanSeePoint(cursorPoint[0], cursorPoint[1]);
    const float z = static_cast<float>(GroundHeight(cursorPoint[0], cursorPoint[1]));
    // Only the first point gets a line from the unit; for the second, just the text is drawn.
    if (!secondPoint) {
        SelectLineStyle(seen ? 18 : 22);
        DrawTargetLine(true, false, s->x, s->y, s->GetElevation(), cursorPoint[0], cursorPoint[1], z);
    }
    int32_t sx = 0, sy = 0;
    if (!Project(cursorPoint[0], cursorPoint[1], z, sx, sy))
        return;
    PString63 line;
    if (!seen) {
        line.AppendResource(47307);
        // The rows keep fixed places at 38, 23 and 8 pixels above the point, so the distance does
        // not jump when this one comes and goes.
        DrawShadowedText(line, sx, sy - 38, 0, 0, 255, 255, 255, 0, 0, 0);
    }
    line.Clear();
    line.AppendNumber(static_cast<int32_t>(s->DistanceToGroundPoint(cursorPoint[0], cursorPoint[1])));
    line.AppendResource(47301);
    DrawShadowedText(line, sx, sy - 23, 0, 0, 255, 255, 255, 0, 0, 0);
    line.Clear();
    if (secondPoint) {
        line.AppendResource(47331);
    } else {
        line.AppendResource(47332);
        line.AppendChar(kDegreeSign);
        line.AppendResource(47333);
    }
    DrawShadowedText(line, sx, sy - 8, 0, 0, 255, 150, 150, 0, 0, 0);
}

// With pointAtUnit set, the line snaps to a hovered unit and its style tells whether the place is
// allowed. Without it, the style and text depend only on whether the shell is in mode 12.
void Battlefield::DrawPlacementFeedback(uint8_t pointAtUnit, uint8_t vehiclesOnly)
{
    Unit* s = Selected();
    if (!s)
        return;
    const int32_t mode = gBattleShell->ScreenMode();
    Unit* t = cursorUnit;
    float px = cursorPoint[0], py = cursorPoint[1];
    float pz = static_cast<float>(GroundHeight(px, py));
    if (!pointAtUnit) {
        SelectLineStyle(mode == 12 ? 6 : 17);
    } else {
        if (t) {
            px = t->x;
            py = t->y;
            pz = t->GetElevation();
        }
        // A hovered unit of another kind becomes null here: MayDeployAt is then asked about the
        // position alone, and the vehicles-only case fails.
        Unit* v = t && t->kind == Unit::kVehicle ? t : nullptr;
        bool fits = false;
        if (!vehiclesOnly)
            fits = s->MayDeployAt(px, py, v);
        else
            fits = v && s->CanBePlacedAt(v->x, v->y);
        SelectLineStyle(fits ? 15 : 16);
    }
    DrawTargetLine(true, false, plotOrigin[0], plotOrigin[1], plotOrigin[2], px, py, pz);
    int32_t sx = 0, sy = 0;
    Project(px, py, pz, sx, sy);
    PString31 text;
    if (!pointAtUnit)
        text.AppendResource(mode == 12 ? 47334 : 47335);
    else if (t)
        text.AppendResource(47324);
    else if (!vehiclesOnly)
        TerrainAtPoint(*s, cursorPoint[0], cursorPoint[1], text);
    else
        text.AppendResource(47336);
    DrawShadowedText(text, sx, sy - 8, 0, 0, 255, 255, 255, 0, 0, 0);
}
