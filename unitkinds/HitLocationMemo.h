#pragma once
#include <cstdint>

class VehicleUnit;
struct VehicleTypeRecord;

// A vehicle's hit locations as one shooter sees them, kept while one still period lasts (see
// SightLineMemo::StillPeriod): the scoring of a candidate weighs the same vehicle from the same
// shooter again for each kind of ammunition, each weapon and each side of the exchange, and each
// time nine plates are worked out with their angles. An answer is kept with every input it is
// worked out from, to the bit: the vehicle and where it stands and points, the type whose plates
// are weighed (its own or the one its enemy believes it to be), the shooter's point and height,
// the calibre, the hit factor where it counts, the hull and rear-row flags, and whether rows
// without a share were left out. The
// vehicle's height and armour condition stand through the period. A plate that may draw from the
// generator (an extra front plate) is struck again on every asking, so that every draw happens
// as often and in the same order as before.
class HitLocationMemo {
  public:
    static constexpr int kRows = 9;

    struct Key {
        const VehicleUnit* vehicle;
        const VehicleTypeRecord* armourType;
        uint32_t bits[12];
        uint8_t flags;
    };
    struct Answer {
        float armour[kRows];
        int32_t hardness[kRows];
        uint8_t hardFlags[kRows];
        float shares[kRows];
        float slopeFactors[kRows];
        int32_t count;
        // The rows whose plate may draw from the generator (a bit a row): these are struck again
        // each time, from the point and at the part and aspect kept for them, and never kept.
        uint32_t drawRows;
        int32_t parts[kRows];
        int32_t aspects[kRows];
        float pointX[kRows];
        float pointY[kRows];
    };

    // Whether answers are kept now.
    static bool Keeping();
    static Key KeyOf(const VehicleUnit& vehicle, const VehicleTypeRecord& armourType, float shooterX,
                     float shooterY, float shooterHeight, float hitFactor, float calibre, bool hidden,
                     bool rearRows, bool sharedOnly);
    // The kept answer to the question, or null.
    static const Answer* Find(const Key& key);
    static void Keep(const Key& key, const Answer& answer);
};
