#pragma once
#include <cstdint>

#include "units/SideTypes.h"

class PString;
class Unit;

// The unit-scale tables by table (0 size factor, 1 exponent A, 2 exponent B), UnitScaleOption
// (0..4) and the viewing side's view level (0..8).
extern const float gUnitSizeTables[3][5][9];
// The size scale of the unit drawn last (after its kind's model scale), for the weapon-fire effects.
extern float gDrawnModelScale;

// Also DrawUnitOverlay: one unit in the 3-D view, in the frame and in the pick pass alike: whether
// it is shown, its size for the distance, culling, placement, the model, and around it the order
// path, target line, covered arc, base, contact marker, selection frame, band test, camouflage mark
// and texts. Every push of the matrix is popped and the renderer's flags are left as found.
void DrawUnitInView(Unit* unit, float sizeFactor, float exponentA, float exponentB);
inline void DrawUnitOverlay(Unit* unit, float sizeFactor, float exponentA, float exponentB)
{
    DrawUnitInView(unit, sizeFactor, exponentA, exponentB);
}

// The size factor a unit is drawn with: unchanged within 50 m of the camera (distance already
// divided by the zoom), grown by (0.02 d) to the exponent beyond.
float UnitSizeForDistance(float sizeFactor, float distance, float exponent);
// The exponent of that growth: A for a contact, B for a vehicle, a blend for infantry with a firing
// weapon, A for other infantry.
float UnitSizeExponent(bool contact, int32_t kind, bool firingWeapon, int32_t viewLevel, float exponentA,
                       float exponentB);
// Whether a unit's screen rectangle is caught by the band: an edge of the rectangle must lie within
// the band on each axis, ends included.
bool BandCatchesRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t bandLeft,
                     int32_t bandTop, int32_t bandRight, int32_t bandBottom);

// The base's colour (r, g, b in 0..1) before and after the battle has started.
void UnitBaseColour(bool started, SideByte sideByte, uint32_t colourCode, float rgb[3]);
// Half the base's side by view level, before the unit kind's factors.
float UnitBaseHalfSize(int32_t viewLevel);
float CoveredArcBandWidth(int32_t viewLevel);
float WaypointMarkerSize(int32_t viewLevel);

// The covered arc as drawn: it runs from startHeading up to endHeading (degrees, the end raised
// by 360 when below the start) over the smaller angle between the rays; the first ray drawn is B
// when startsAtB. The step counts of the two edges and of the arc.
struct CoveredArcPlan {
    float startHeading = 0.0f;
    float endHeading = 0.0f;
    bool startsAtB = false;
    int32_t firstEdgeSteps = 0;
    int32_t secondEdgeSteps = 0;
    int32_t arcSteps = 0;
};
CoveredArcPlan PlanCoveredArc(float rayAX, float rayAY, float rayBX, float rayBY);

// Makes the order type's line style current: plotting, the style of the line to the cursor;
// else that of a stored leg. Type 4 of a vehicle counts as type 8.
void OrderPathColour(int32_t orderType, bool plotting, bool vehicle);
// The walk callback of Unit::DrawTargetLinesToUnit: the line of u when it targets the target and
// the target does not target it back (that line is the target's own).
void DrawTargeterLine(Unit* u, Unit* target);

// The line style of the command link from a unit to a headquarters: 13 when it is the unit's
// headquarters link, 14 when it is its superior, -1 (no line) otherwise, and for a unit that is
// gone, captured, not infantry or a vehicle, or the headquarters itself.
int32_t CommandLineStyle(Unit& unit, Unit* headquarters);
// The command link tape over the ground from the unit to the headquarters, when both stand on the
// map and the link has a style.
void DrawCommandLine(Unit* unit, Unit* headquarters);
