#pragma once
#include <cstdint>
#include <vector>

// A unit standing near a sight line: its place and how far around it it screens the line.
struct UnitScreen {
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

// What the sight rules ask of the battle's units. Units are named by their index in the battle's
// unit list. The battle gives its map one of these; a map without one sees no units in its lines
// and keeps no cached answers.
class SightUnits {
  public:
    virtual ~SightUnits() = default;

    // Units in the battle's list now; indices below this name units.
    virtual int32_t UnitCount() const = 0;
    virtual void UnitPosition(int32_t index, float& x, float& y) const = 0;
    // Action-phase step at which the unit last changed in a way that can change what it sees;
    // cached answers from that step or before are stale.
    virtual int32_t LastChangeStep(int32_t index) const = 0;
    // Appends the units that may stand in the segment's way.
    virtual void CollectUnitsNearLine(std::vector<UnitScreen>& out, float x1, float y1, float x2,
                                      float y2) const = 0;
    // A number naming the units that screen lines as they stand now: while it is the same,
    // CollectUnitsNearLine gives the same units for the same segment, and a number is never given
    // again for other units. 0 when no such promise is made.
    virtual uint64_t ScreenGeneration() const { return 0; }
};
