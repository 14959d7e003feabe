#pragma once
#include <cmath>
#include <cstdint>
#include <optional>

#include "units/SideTypes.h"

class PointerList;
class Unit;

// Unit searches over a list of units that the sight rules, movement and fire code share.

// A vehicle screens a sight line when it stands within this of the segment's box and of its line.
constexpr float kScreenBoxMargin = 20.0f;
constexpr float kScreenLineDistance = 25.0f;

// Appends to result every vehicle of the list that screens sight lines and lies within 20 m of
// the box of the segment and at most 25 m from its line.
void CollectUnitsNearLine(const PointerList& units, PointerList& result, float x1, float y1, float x2,
                          float y2);
// Whether a vehicle blocks sight lines near it (the vehicle kind refines when).
bool UnitScreensSight(const Unit& unit);
// Whether a unit standing at (x, y) is near enough the segment to screen it: the test of
// CollectUnitsNearLine.
bool ScreensNearLine(float x, float y, float x1, float y1, float x2, float y2);

// ScreensNearLine for one segment asked about many places: the box and the line's length are
// worked out once, with the same arithmetic, so that every answer is the same to the bit.
class ScreenLineTest {
  public:
    ScreenLineTest(float x1, float y1, float x2, float y2);

    bool InBox(float x, float y) const { return !(x < lowX_ || x > highX_ || y < lowY_ || y > highY_); }
    bool Near(float x, float y) const
    {
        if (!InBox(x, y))
            return false;
        double distance = 0.0;
        if (dx_ == 0.0) {
            distance = std::fabs(static_cast<double>(x) - x1_);
        } else {
            // The distance from the infinite line through the two points.
            distance =
                std::fabs(dy_ * (static_cast<double>(x) - x1_) - dx_ * (static_cast<double>(y) - y1_)) /
                length_;
        }
        return distance <= kScreenLineDistance;
    }

  private:
    float lowX_, highX_, lowY_, highY_;
    float x1_, y1_;
    double dx_, dy_, length_;
};
// How far around its place a screening unit screens a line.
float ScreenRadius(const Unit& unit);
// Whether a unit on the map other than the excluded one, of the side (by side number; none for
// either side), stands closer than the radius to the ground point.
bool FindUnitInRect(const PointerList& units, float x, float y, std::optional<SideNumber> side,
                    const Unit* excluded, float radius);
// The nearest vehicle within 3 m of the unit on both axes, other than the unit, of its side or
// visible to it; with standingOnly only vehicles not under way. False when there is none.
bool FindNearestUnit(const PointerList& units, Unit** result, Unit* unit, bool standingOnly);
// The replay clock's current step.
int32_t CurrentReplayStep();
// A bell-shaped fall-off (0.01..1) of a value with x for a record of the class (0..8), shifted
// by the adjustment.
float RangeFalloff(int32_t recordClass, float x, int32_t adjustment);
