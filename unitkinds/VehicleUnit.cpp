#include "unitkinds/VehicleUnit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "unitkinds/StrikeAngleMemo.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/UnitFactory.h"
#include "units/fire/TargetingText.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kRadians = 0.0174533f;
// Strikes flatter than this glance off whatever the plate; the factors stop growing there.
constexpr float kMaxObliquity = 80.0f;
// The flag word bit of types whose crews take the force's own period pictures.
constexpr uint32_t kOwnPeriodFlag = 0x2000;

float Secant(float degrees)
{
    return 1.0f / std::cos(std::min(degrees, kMaxObliquity) * kRadians);
}

// The hardness of rolled plate by thickness and by when it was made: thin plate is hardened
// through, thick plate is softer to stay tough; plate made after the alloy shortages of the
// last war years is harder and more brittle.
int32_t PlateHardness(float thickness, int32_t date)
{
    int32_t hardness = thickness < 25.0f ? 450 : thickness < 70.0f ? 300 : 260;
    if (date < 4113)
        hardness -= 20;
    else if (date >= 4412)
        hardness += 40;
    else if (date >= 4213)
        hardness += 10;
    return hardness;
}

// The obliquity gain of a full-calibre plate: the secant of the angle, and more again for
// thick plates that turn the round before it bites; capped rounds bite sooner.
float LargeCalibreSlopeFactor(float obliquity, float thicknessRatio, bool capped)
{
    const float secant = Secant(obliquity);
    const float a = capped ? std::pow(secant, 0.85f) : secant;
    const float b = (capped ? 0.15f : 0.25f) * (secant - 1.0f);
    return a * std::exp2(b * thicknessRatio);
}

// The angles (degrees from the vertical) of the extra plates a front strike may meet.
constexpr float kExtraPlateAngles[11] = {30.0f, 35.0f, 40.0f, 45.0f, 45.0f, 50.0f,
                                         55.0f, 55.0f, 60.0f, 65.0f, 70.0f};

constexpr int32_t kHollowCharge = 3;
// How far a hollow charge's jet carries on, in the units of a striking velocity.
constexpr float kHollowChargeDepth = 2000.0f;

bool IsUnarmoured(const VehicleTypeRecord& record)
{
    for (int i = 0; i < VehicleTypeRecord::kArmourCount; ++i)
        if (record.Armour(i) > 0)
            return false;
    return record.roofTurret <= 0 && record.roofHull <= 0;
}

bool IsCappedType(int32_t roundType)
{
    return roundType == 4 || roundType == 8 || roundType == 9 || roundType == 10;
}

} // namespace

VehicleUnit::VehicleUnit() : Unit(kVehicle)
{
    kind = kVehicle;
    pitch = roll = 0.0f;
    trackPhases[0] = trackPhases[1] = 0.0f;
    selectedSmallArm = kNoSmallArm;
    randomOffsets[0] = -6.0f - static_cast<float>(RandomInt(5));
    randomOffsets[1] = 5.0f + static_cast<float>(RandomInt(4));
    turnStartMarker = -1;
    std::fill(std::begin(stateFlags), std::end(stateFlags), uint8_t{0});
    disabledMarker = -1;
    hatchTime = 0;
    moveOrderWord = 0;
    if (RandomInt(2) == 0)
        randomOffsets[1] = -randomOffsets[1];
    Set(0.0f, 0.0f, 0.0f, 0.25f, 0.25f, 0.1f);
    for (int i = 2; i >= 0; --i) {
        animationPhases[i] = RandomInt(10000);
        phaseRates[i] = RandomFloat(1.3f) + 0.5f;
    }
    std::fill(std::begin(conditionFactors), std::end(conditionFactors), 1.0f);
    // The loadout's byte list: the rounds of the three small-arm classes.
    ammoExtra = specialRounds;
}

VehicleUnit::~VehicleUnit() = default;

void VehicleUnit::RollSizeFactor()
{
    smokeHeight = (RandomUnit() + 2.0f) * 0.75f * (Type().size + 0.8f);
}

void VehicleUnit::InitialiseFromType(int32_t type, int32_t newForceIndex, int32_t newQuality, float px,
                                     float py, float newFacing)
{
    typeIndex = type;
    placedByDrag = engage = 0;
    passengers[0] = passengers[1] = nullptr;
    floatPair[0] = floatPair[1] = 0.0f;
    turretTurnRate = 0.0f;
    carriedFlag1 = haltToggle = carriedFlag2 = mainWeaponOut = 0;
    stateFlags[2] = 0;
    const VehicleTypeRecord& record = Type();
    turretAngle = record.leftTraverse < 0 ? 180.0f : 0.0f;
    RollSizeFactor();
    Initialise(px, py, newFacing, newForceIndex, newQuality);
    buttonedUp = record.vehicleClass == kPillboxClass ? 1 : 0;
    if (hold)
        return;
    const float poorPlateChance = record.armourQuality == 4 ? 0.3f : record.armourQuality == 5 ? 0.6f : 0.0f;
    if (poorPlateChance > 0.0f && CurrentScenarioDate() >= 4403 && RandomUnit() < poorPlateChance)
        conditionFactors[0] = RandomFloat(0.15f) + 0.75f;
    if (record.vehicleClass == kPillboxClass)
        emplaced = 1;
    SetBelievedTypes();
    for (int i = 2; i >= 0; --i)
        dutyTimers[i] = RandomFloat(1.0f);
}

void VehicleUnit::RefreshPeriodIndex()
{
    if (Type().flags & kOwnPeriodFlag)
        Unit::RefreshPeriodIndex();
    else
        periodIndex = static_cast<int32_t>(gForceTable.Row(forceIndex).vehiclePeriod);
}

int32_t VehicleUnit::GetRemainingMen()
{
    return Type().crew - casualties;
}

float VehicleUnit::ImpactAngleFromAbove(float px, float py, float height)
{
    float e = HeadingDegrees(std::hypot(px - x, py - y), height - GetElevation());
    if (e > 180.0f)
        e -= 360.0f;
    const float b = RelativeBearingTo(px, py, false, false);
    float tilt = 0.0f;
    if (b <= 90.0f) {
        const float t = b / 90.0f;
        tilt = (t - 1.0f) * pitch - t * roll;
    } else if (b <= 180.0f) {
        const float s = (180.0f - b) / 90.0f;
        tilt = (1.0f - s) * pitch - s * roll;
    } else if (b <= 270.0f) {
        const float s = (b - 180.0f) / 90.0f;
        tilt = (1.0f - s) * pitch + s * roll;
    } else {
        const float s = (360.0f - b) / 90.0f;
        tilt = (s - 1.0f) * pitch + s * roll;
    }
    return e + tilt;
}

float VehicleUnit::GetSlopeFactor(float calibre, float obliquity, float thicknessRatio, bool specialPlate,
                                  bool simple, int32_t mode, int32_t roundType)
{
    if (thicknessRatio <= 0.0f)
        return 1.0f;
    if (simple)
        return std::max(1.0f, Secant(obliquity));
    const float o = std::min(obliquity, kMaxObliquity);
    float m = 0.0f;
    if (calibre < 20.0f || mode == 2) {
        m = 1.0f + 0.011511f * o - 0.0019117f * o * o + 0.00011162f * o * o * o -
            1.9426e-06f * o * o * o * o + 1.3356e-08f * o * o * o * o * o;
        if (calibre > 9.0f && calibre < 20.0f && mode != 2) {
            const float w = (20.0f - calibre) / 11.0f;
            const float large =
                GetSlopeFactor(999.0f, obliquity, thicknessRatio, specialPlate, false, mode, roundType);
            m = w * std::max(m, 1.0f) + (1.0f - w) * large;
        }
    } else {
        m = LargeCalibreSlopeFactor(o, thicknessRatio, mode == 1 && IsCappedType(roundType));
        if ((roundType == 6 || roundType == 7) && mode == 1 && specialPlate)
            m = (std::max(m, 1.0f) + LargeCalibreSlopeFactor(o, thicknessRatio, true)) * 0.5f;
    }
    return std::max(m, 1.0f);
}

float VehicleUnit::GetArmourAt(float px, float py, float height, int32_t mode, int32_t location, int32_t face,
                               bool useSlope, float calibre, int32_t, int32_t roundIndex, int32_t roundType,
                               StruckPlate* plate, int32_t typeVariant)
{
    const VehicleTypeRecord& record = GetTypeRecord(typeVariant);
    const bool roof = location == 3 || location == 4;
    StruckPlate struck;
    float armour = 0.0f;
    float slope = 90.0f;
    if (roof) {
        armour = location == 3 ? record.roofTurret : record.roofHull;
    } else {
        const int entry = std::clamp(face, 0, 2) * 3 + std::clamp(location, 0, 2);
        armour = record.Armour(entry);
        slope = record.Slope(entry);
        // What covers or weakens a plate beyond its thickness (skirts, running gear, grilles);
        // the front of the turret is taken as it stands.
        const int32_t clampedFace = std::clamp(face, 0, 2);
        const int32_t clampedLocation = std::clamp(location, 0, 2);
        if (clampedFace != 0 || clampedLocation != 0)
            armour *= static_cast<float>(record.facingFactor[clampedFace * 5 + clampedLocation]) * 0.01f;
        struck.specialPlate = record.plateQualityOn != 0 && record.plateCode[entry] < -1;
        // Without the strike's own obliquity the plate counts by its thickness along the level.
        if (!useSlope)
            armour *= Secant(std::fabs(slope));
    }
    armour = std::max(armour, 0.0f);
    struck.thicknessRatio = calibre > 0.0f ? armour / calibre : 0.0f;
    struck.hardness = PlateHardness(armour, CurrentScenarioDate());
    struck.hardFlag = struck.specialPlate;
    armour *= conditionFactors[0];

    if (useSlope && armour > 0.0f) {
        float h = 0.0f;
        if (!roof) {
            const float b = StrikeAngleMemo::Bearing(*this, px, py, location == 0);
            h = face == 0 ? b : face == 1 ? std::fabs(90.0f - b) : 180.0f - b;
        }
        const float fromAbove = StrikeAngleMemo::FromAbove(*this, px, py, height);
        float v = std::fabs(slope - (face == 2 ? -fromAbove : fromAbove));
        // A front strike may meet an extra angled plate (a mantlet, a glacis add-on) in front of
        // the turret of a fully traversing type or the upper hull of one without. Only real
        // strikes draw for it: the ratings keep to the plates the type always has.
        const bool traverse = GetTurretTraverseClass();
        const bool plated = face == 0 && ((location == 0 && traverse) || (location == 1 && !traverse));
        if (plated && mode == 1 && record.extraPlatePercent > 0 &&
            RandomInt(100) < static_cast<int32_t>(record.extraPlatePercent))
            v = std::max(v, kExtraPlateAngles[RandomInt(11)]);
        const double c = std::cos(h * kRadians) * std::cos(v * kRadians);
        const float obliquity =
            std::max(0.0f, 90.0f - static_cast<float>(std::asin(std::clamp(c, -1.0, 1.0)) / kRadians));
        armour *= GetSlopeFactor(calibre, obliquity, struck.thicknessRatio, struck.specialPlate,
                                 roundIndex == 3 || record.vehicleClass == kPillboxClass, mode, roundType);
    }
    if (plate)
        *plate = struck;
    return armour;
}

float VehicleUnit::GetRoundKillValue(int32_t weapon, int32_t shotKind, int32_t roundIndex, float ratio,
                                     float depthFactor)
{
    const VehicleTypeRecord& record = Type();
    const bool emplaced = record.vehicleClass == kPillboxClass;
    const float r = std::clamp(ratio, 1.0f, 999.0f);
    const float t = (r - 1.0f) * (roundIndex == kHollowCharge ? kHollowChargeDepth : depthFactor);
    const float f = std::clamp(t / r, 0.0f, 1500.0f);
    const RoundRecord& round = gRoundTable.Row(FindWeaponRound(0, weapon, roundIndex, nullptr));
    // Only high-explosive rows carry their filler in the record; other rounds carry a little. The
    // filler enters as 2^(0.63 x filler x (min(r, 1.25) - 1) x 4): a shot's real burster (under
    // 1 % of its weight) or none at all would move the value by under 5 %, so the armour-piercing
    // rows share one small figure; what bounds the value is the depth term and the toughness.
    const float filler = roundIndex == 0 ? round.factor : 0.1f;
    float e = filler * 4.0f * (std::min(r, 1.25f) - 1.0f);
    if (shotKind == 3)
        e *= 4.0f * std::max<float>(gWeaponTable.Row(weapon).barrels, 1.0f);
    float v = std::exp2(0.63f * e);
    if (emplaced && record.toughness > 109)
        v = std::max(v * 0.25f, v - 1.5f);
    const float w = std::exp2(-0.4f * static_cast<float>(std::clamp<int>(record.toughness, 5, 75)));
    float k = 0.0085f * std::sqrt(f) * v * w;
    if (IsUnarmoured(record))
        k *= 0.7f;
    if (roundIndex == kHollowCharge && !emplaced)
        k *= 0.75f;
    return k;
}

void RegisterVehicleKind()
{
    gPenetrationEffectEstimate = [](Unit* target, int32_t weapon, int32_t shotKind, int32_t roundKind,
                                    float ratio, float velocity) {
        auto* vehicle = dynamic_cast<VehicleUnit*>(target);
        return vehicle ? vehicle->GetRoundKillValue(weapon, shotKind, roundKind, ratio, velocity)
                       : std::clamp(ratio, 0.0f, 1.0f);
    };
    RegisterUnitKind(Unit::kVehicle, [] { return static_cast<Unit*>(new VehicleUnit()); });
    RegisterUnitSetUp(Unit::kVehicle,
                      [](Unit* unit, int32_t type, int32_t forceIndex, int32_t quality, int32_t) {
                          if (auto* vehicle = dynamic_cast<VehicleUnit*>(unit))
                              vehicle->InitialiseFromType(type, forceIndex, quality, 0.0f, 0.0f, 0.0f);
                      });
}
