#pragma once
#include <cstdint>

#include "units/Unit.h"

struct VehicleTypeRecord;

// What a struck plate is made of, beside its armour value.
struct StruckPlate {
    // Line-of-sight thickness over the round's calibre (0 for a calibre of 0).
    float thicknessRatio = 0.0f;
    // Brinell hardness of the plate and whether it is face-hardened.
    int32_t hardness = 250;
    bool hardFlag = false;
    bool specialPlate = false;
};

// Tanks, light armour, gun carriers, trucks and pillboxes: the unit of stream kind 1, described
// by one row of the vehicle type table. A vehicle is also built as a temporary, never placed on
// the map, to rate a type.
class VehicleUnit : public Unit {
  public:
    static constexpr int kPillboxClass = 6;

    VehicleUnit();
    ~VehicleUnit() override;

    // Sets the vehicle up for a type at a place; the type's row must exist.
    void InitialiseFromType(int32_t type, int32_t newForceIndex, int32_t newQuality, float px, float py,
                            float newFacing);

    // Vehicle crews dress by the force's vehicle period, unless the type dresses them as the force.
    void RefreshPeriodIndex() override;
    // The crew of the type less the casualties, without a lower bound.
    int32_t GetRemainingMen() override;
    void TakeHit(float strength, int32_t blastCount, ShotRecord* item) override;
    void AppendDisplayName(PString& text, bool longForm) override;
    void Draw(bool partlyOutside, float sizeScale, float viewSize) override;

    // The type row of the vehicle.
    const VehicleTypeRecord& Type() const;

    // The armour value at a point struck from (px, py, height): roof plates for locations 3 and
    // 4, else the plate of the face and location, made thicker by the obliquity of the strike
    // when useSlope is set. mode 2 rates every plate as a small-calibre hit would. roundIndex is
    // the round kind (0..10), roundType the projectile type of its row.
    float GetArmourAt(float px, float py, float height, int32_t mode, int32_t location, int32_t face,
                      bool useSlope, float calibre, int32_t shotKind, int32_t roundIndex, int32_t roundType,
                      StruckPlate* plate);
    // How many times thicker a plate meets a round at the obliquity (degrees) than at right angles.
    static float GetSlopeFactor(float calibre, float obliquity, float thicknessRatio, bool specialPlate,
                                bool simple, int32_t mode, int32_t roundType);
    // The chance that a round which penetrates with the ratio of penetration to armour knocks the
    // vehicle out: deeper and more explosive rounds do more, tough vehicles take more. The depth
    // factor is how far the round carries on into the vehicle (its striking velocity in feet per
    // second); hollow charges carry a fixed jet.
    float GetRoundKillValue(int32_t weapon, int32_t shotKind, int32_t roundIndex, float ratio,
                            float depthFactor);
    // Degrees by which the round comes down onto the hull from the point, with the hull's tilt.
    float ImpactAngleFromAbove(float px, float py, float height);

    // --- Fields, in their stored order. ---
    uint32_t carriedSmallArm = 73;
    uint8_t engage = 0;
    uint8_t mainWeaponOut = 0;
    uint8_t carriedFlag1 = 0;
    uint8_t spareFlags[2] = {};
    uint8_t closed = 0;
    uint8_t carriedFlag2 = 0;
    // The third is the value-exempt flag.
    uint8_t stateFlags[9] = {};
    // 0 or more once the hit code disables the vehicle.
    int32_t disabledMarker = -1;
    int32_t hatchTime = 0;
    int32_t spareCount = 0;
    // The two passenger links are the base's passengers, which the order checks read.
    float floatPair[2] = {};
    float trackPhases[2] = {};
    float sizeRoll = 0.0f;
    // The first is the armour-quality factor; the value computation saves and restores all five.
    float conditionFactors[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t damageBytes[3] = {};
    float randomOffsets[2] = {};
    float hullFactors[3] = {};
    float fireTimeAccumulator = 0.0f;
    // Degrees relative to the hull, in [-180, 180].
    float turretAngle = 0.0f;
    float turretTurnRate = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    uint32_t spareWord = 0;
    int16_t moveOrderWord = 0;
    uint32_t believedFamily = 0;
    uint32_t bestTypeForDate = 0;
    uint32_t bestTypeCopy = 0;
    uint32_t genericType = 0;
    uint8_t setupByte = 0;
    uint8_t buttonedUp = 0;
    uint8_t floatPairFlag = 0;
    // The base's emplaced flag: a pillbox never moves.
    uint8_t emplaced = 0;
    int32_t turnStartMarker = -1;
    int32_t animationPhases[3] = {};
    float phaseRates[3] = {};
    uint32_t spare = 0;

  private:
    void RollSizeFactor();
};

// Makes vehicles for the unit factory (stream kind 1) and sets them up from their type.
void RegisterVehicleKind();
