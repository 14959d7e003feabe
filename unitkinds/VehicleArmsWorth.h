#pragma once
#include <cstdint>

struct VehicleTypeRecord;

// What a vehicle type's arms add to its value: the main gun's firepower at the crew's rate of
// fire, the machine guns by their pools of rounds, and flame by its rounds; and whether the type's
// part row marks its third mount as exposed.
struct VehicleArmsWorth {
    float mainGun = 0.0f;
    float machineGuns = 0.0f;
    float flame = 0.0f;
    // The flame term is added only when the type has flame at all, even if its rounds make it 0.
    bool hasFlame = false;
    bool exposedMount = false;
};

// What the arms' worth depends on beside the type row. The gun fields count only with a gun.
struct VehicleArmsQuestion {
    bool hasGun = false;
    float shotsPerMinute = 0.0f;
    int32_t supportKind = 0;
    bool lateRow = false;
    int32_t nation = 0;
};

// Worked out afresh from the row and the tables.
VehicleArmsWorth WorkOutVehicleArmsWorth(const VehicleTypeRecord& record,
                                         const VehicleArmsQuestion& question);

// The same, kept while one still period lasts (see SightLineMemo::StillPeriod): the scoring of
// candidates weighs the same few vehicles again and again within a period, and the gun's rating
// is most of a vehicle's value. An answer is exact for as long as it is kept: it is keyed by the
// type row (the tables do not change within a period), every question field to the bit, the date
// and, where the reference type lets a draw decide a plate, the generator's state. Working it out
// draws nothing in the end (the temporary vehicle's draws are put back), and a kept answer leaves
// the reference type with the plates the working left. Outside a still period it is worked out.
VehicleArmsWorth FindVehicleArmsWorth(const VehicleTypeRecord& record, const VehicleArmsQuestion& question);
