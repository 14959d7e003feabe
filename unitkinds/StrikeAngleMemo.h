#pragma once
#include <cstdint>

class VehicleUnit;

// The angles of strikes at one vehicle, worked out once for each point while its hit locations
// are gathered: the rows share their points, and nothing moves or turns meanwhile. Open one only
// around work that changes nothing of the vehicle. With none open, or one for another vehicle,
// every angle is worked out.
class StrikeAngleMemo {
  public:
    explicit StrikeAngleMemo(const VehicleUnit& vehicle);
    ~StrikeAngleMemo();
    StrikeAngleMemo(const StrikeAngleMemo&) = delete;
    StrikeAngleMemo& operator=(const StrikeAngleMemo&) = delete;

    // The vehicle's RelativeBearingTo(px, py, turret, true).
    static float Bearing(VehicleUnit& vehicle, float px, float py, bool turret);
    // The vehicle's ImpactAngleFromAbove(px, py, height).
    static float FromAbove(VehicleUnit& vehicle, float px, float py, float height);

  private:
    enum Kind : uint32_t { kHullBearing, kTurretBearing, kFromAbove };
    // A point to the bit, so that only a strike from exactly the same point is the same.
    struct Entry {
        uint32_t kind, px, py, height;
        float angle;
    };
    static constexpr int kEntries = 8;

    static StrikeAngleMemo* For(const VehicleUnit& vehicle);
    const Entry* Find(const Entry& key) const;
    void Keep(const Entry& entry);

    const VehicleUnit& vehicle_;
    StrikeAngleMemo* outer_;
    Entry entries_[kEntries] = {};
    int32_t count_ = 0;
    int32_t next_ = 0;
};
