#pragma once

struct VehicleTypeRecord;
class VehicleUnit;

// The armour all round of the rated vehicle as the value of a vehicle of the type weighs it: its
// plates struck level from every face by a 75 mm capped shot, front turret and upper hull weighing
// most. A sum already worked out for the same row, place, facing, elevation, condition and date is
// given again.
float VehicleArmourSum(const VehicleTypeRecord& record, VehicleUnit& rated);
// The same sum always worked out afresh.
float VehicleArmourSumWorkedOut(const VehicleTypeRecord& record, VehicleUnit& rated);
