#pragma once
#include <cstdint>

class Unit;
class VehicleUnit;

// Whether a vehicle is hull down to another unit, kept while one still period lasts (see
// SightLineMemo::StillPeriod): the scoring of a candidate asks the same pair again for each kind
// of ammunition and each side of the exchange it weighs. An answer is kept with every input it
// is worked out from, to the bit: the two units, the ends of the line between them and both hull
// flags. The map does not change in the period and the step stands, so the sight cache's answer
// for the pair, and whether it is stale, stand too; a second asking would find what the first
// stored, or store the same again. Outside a still period nothing is kept.
class HullDownMemo {
  public:
    struct Key {
        const VehicleUnit* vehicle;
        const Unit* other;
        uint32_t ends[6];
        uint8_t hulls;
    };

    // Whether answers are kept now.
    static bool Keeping();
    // The key of the question, from the units as they stand.
    static Key KeyOf(VehicleUnit& vehicle, Unit& other);
    // The kept answer to the question, or null.
    static const bool* Find(const Key& key);
    static void Keep(const Key& key, bool hullDown);
};
