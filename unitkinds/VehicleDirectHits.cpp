// A round striking a vehicle directly: where it strikes, the armour it meets there against its
// penetration at the range it was fired from, and what goes through.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/Random.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/fire/ArmourPenetration.h"
#include "units/fire/FireFactors.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// These are separate bits of the type record's flags, so several may apply at once: burning easily
// and wet stowage together multiply the fire chance by 2.5 * 0.8 = 2.
constexpr uint32_t kBurnsEasilyFlag = 0x1;
constexpr uint32_t kFrontWeakSpotFlag = 0x2;
constexpr uint32_t kFlameFuelFlag = 0x4;
constexpr uint32_t kWetStowageFlag = 0x200;
constexpr uint32_t kFrontPlateBonusFlag = 0x4000;
// Index into the vehicle's specialRounds.
constexpr int32_t kFlamePool = 2;
// The one charge whose kill chance is capped: it is thrown, and rarely lands well.
constexpr int32_t kCappedCharge = 192;
// A round is said to have gone clean through above this ratio of penetration to armour.
constexpr float kCleanPenetration = 1.15f;
// Striking energies (pound feet squared over seconds squared) that make a heavier clang.
constexpr float kImpactBands[] = {48000000.0f, 21500000.0f, 3600000.0f};

// The immobilise chance is rolled only after the knock-out roll has failed. For weapon 193 that
// makes 0.05 for a knock-out and 0.95 * 0.6 = 0.57 for a stopped vehicle.
struct ChargeEffect {
    int32_t weapon;
    float knockOut;
    float immobilise;
};
constexpr ChargeEffect kChargeEffects[] = {
    {193, 0.05f, 0.6f}, {197, 0.2f, 0.8f}, {201, 0.75f, 0.15f},
    {195, 0.5f, 0.9f},  {198, 0.5f, 0.9f}, {199, 0.5f, 0.9f},
};

// Null means the weapon has no fixed effect; ApplyPenetration uses that both to choose how it
// works out the kill and to decide whether the crew bails out at once.
const ChargeEffect* FindChargeEffect(int32_t weapon)
{
    for (const ChargeEffect& e : kChargeEffects)
        if (e.weapon == weapon)
            return &e;
    return nullptr;
}

// The index is not checked, so callers must pass one of the notice constants. Passing 0 clears a
// notice left by an earlier shot.
void SetNotice(int32_t notice, uint8_t value = 1)
{
    if (gBattle)
        gBattle->hitReportFlags[notice] = value;
}

// Very small and very large crews count as 3 and 5 in the casualty formulas, which keeps a one-man
// crew from getting a share of 1.
int32_t CrewClamp(int32_t crew)
{
    return std::clamp(crew, 3, 5);
}

// A band 0..7 of a hit's damage value: each band twice the last, from a light shell's burst.
int32_t DamageBand(float value)
{
    // The early return also keeps zero and negative values away from the logarithm. A value of 32
    // gives log2(8) = 3, and everything from 512 up is band 7.
    if (value <= 4.0f)
        return 0;
    return std::clamp(static_cast<int32_t>(std::log2(value / 4.0f)), 0, 7);
}

} // namespace

// Direct fire is measured from where it was fired: the face it meets, the angle it strikes the
// plate at, and the range its penetration falls off over.
static void StrikeOrigin(const ShotRecord* shot, float* px, float* py, float* height)
{
    *px = shot->startX;
    *py = shot->startY;
    *height = shot->startHeight;
}

// Picks the part struck and, through hits, tells the caller whether an armour test must follow.
// Locations 5 and 6 have no armour to test: their damage is rolled here and hits stays false. Both
// output pointers may be null.
int32_t VehicleUnit::ChooseDirectHitLocation(ShotRecord* shot, int32_t* face, bool* hits)
{
    float bx = 0.0f, by = 0.0f, bh = 0.0f;
    StrikeOrigin(shot, &bx, &by, &bh);
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    float w = 0.0f;
    // Called only for what it writes to w; the face it returns is dropped.
    GetHitFacet(bx, by, false, true, &w);
    const int32_t turretFace = GetHitFacet(bx, by, true, true, nullptr);
    // A shooter in the air looks down past whatever hides the hull, so it is never limited to the
    // upper parts.
    const bool upperOnly = !shot->airShooter && IsHullHiddenFrom(bx, by);
    // With a negative arcHalfWidth only turret face 0 leaves gunFacing false; otherwise only face
    // 2 does.
    const int32_t referenceFace = record.arcHalfWidth < 0 ? 0 : 2;
    const bool gunFacing = turretFace != referenceFace;
    // A pillbox's firing slit is the likelier struck the closer the gun that aims at it.
    const float falloff = LinearFalloff(DistanceToGroundPoint(bx, by));
    int32_t location = RollHitLocation(shot->roundKind == 0, upperOnly, w, gunFacing, falloff, shot);
    if (hits)
        *hits = false;
    if (face)
        *face = 0;
    if (location == 5 || location == 6) {
        PostFireSoundEvent(0, shot->weapon, shot->roundKind, x, y);
        RollSubsystemDamage(ShotDamageValue(shot), location, 1.0f);
        if (location == 6 && active && bailOutDelay < 0 && !buttonedUp && CanUseTopWeapon(nullptr))
            ToggleHatch(true, 15.0f);
        return location;
    }
    // Three in a hundred lower-hull hits move up to the turret or upper hull, when gunFacing
    // holds. The number is drawn even when it does not hold, so the random sequence does not
    // depend on it.
    if (location == 2 && !pillbox && RandomUnit() < 0.03f * (gunFacing ? 1.0f : 0.0f))
        location = record.hasTurret && RandomInt(2) == 0 ? 0 : 1;
    // The face is worked out again here because it depends on the final location, which may just
    // have changed.
    const int32_t struck = GetHitFacet(bx, by, location == 0, !(pillbox && location == 1), nullptr);
    if (face)
        *face = struck;
    if (hits)
        *hits = true;
    return location;
}

// Returns true only when penetration exceeds armour. An exact tie neither goes through nor counts
// as partial, since partial needs penetration below the armour.
bool VehicleUnit::TestPenetration(ShotRecord* shot, int32_t location, int32_t face, PenetrationTest* out)
{
    PenetrationTest test;
    float bx = 0.0f, by = 0.0f, bh = 0.0f;
    StrikeOrigin(shot, &bx, &by, &bh);
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    const int32_t weapon = shot->weapon;
    const RoundRecord& round = gRoundTable.Row(FindWeaponRound(0, weapon, shot->roundKind, nullptr));
    const WeaponRecord* gun = gWeaponTable.Find(weapon);
    const float calibre = gun ? gun->calibre : 0.0f;
    test.roundType = static_cast<int32_t>(round.projectile);
    test.shotKind = shot->shotKind;

    // GetArmourAt fills this in, and the penetration below reads its hardness and thickness ratio,
    // so the armour has to be worked out first.
    StruckPlate plate;
    float armour = GetArmourAt(bx, by, bh, 1, location, face, !pillbox, calibre, shot->shotKind,
                               shot->roundKind, test.roundType, &plate);
    // Chances in a thousand, the first matching case winning: 8 is 0.8 percent for an ordinary
    // hit, 100 is 10 percent for a hit from the air or at location 4.
    int32_t weakChance = 8;
    if (pillbox)
        weakChance = 0;
    else if (shot->airShooter || location == 4)
        weakChance = 100;
    else if (weapon == 0)
        weakChance = 60;
    else if ((record.flags & kFrontWeakSpotFlag) && face == 0 && location == 0)
        weakChance = 60;
    else if (location == 3)
        weakChance = 40;
    if (weakChance > 0 && RandomInt(1000) < weakChance) {
        // A weak spot leaves 60 to 80 percent of the armour, or 40 to 60 against weapon 0. The
        // bonus for a strong front plate is not applied to a hit that found one.
        armour *= RandomFloat(0.2f) + (weapon == 0 ? 0.4f : 0.6f);
        SetNotice(kWeakSpotNotice);
    } else if ((record.flags & kFrontPlateBonusFlag) && face == 0 && location == 0) {
        armour *= 1.08f + RandomFloat(0.18f);
    }

    const float range = DistanceToGroundPoint(bx, by);
    const float pen =
        ArmourPenetrationAtRange(true, range, weapon, shot->roundKind, plate.hardFlag, plate.hardness,
                                 plate.thicknessRatio, nullptr, &test.impact, &test.depth);
    test.penetration = pen;
    test.armour = armour;
    const float k = static_cast<float>(shot->shotKind);
    // The share of the armour a round must reach to count as partial falls from 0.93 at shot kind
    // 240 to 0.75 at 450. With 0.93 and armour of 100, a penetration of 95 is partial and 90 is
    // not.
    const float g = k <= 240.0f ? 0.93f : k < 450.0f ? -0.0008571f * k + 1.136f : 0.75f;
    test.partial = armour > 0.0f && pen >= g * armour && pen < armour;
    // Bare armour gives a fixed high ratio instead of a division by zero.
    test.ratio = armour > 0.0f ? pen / armour : 999.0f;
    if (out)
        *out = test;
    return pen > armour;
}

// A round that goes through is handed to ApplyPenetration. One that does not still shakes an
// active crew, may hurt one man, and then either bounces or bursts outside depending on its round
// kind.
void VehicleUnit::ResolveDirectHit(ShotRecord* shot, int32_t location, int32_t face)
{
    const VehicleTypeRecord& record = Type();
    PenetrationTest test;
    const bool penetrated = TestPenetration(shot, location, face, &test);
    SetNotice(kPartialNotice, test.partial ? 1 : 0);
    Unit* shooter = gFiringUnit;

    if (penetrated) {
        if (gBattle)
            gBattle->hitReportCount = test.ratio < kCleanPenetration ? 1 : 2;
        ApplyPenetration(shot, location, test);
        PostFireSoundEvent(0, shot->weapon, shot->roundKind, x, y);
        if (shooter)
            shooter->RollContactCallOut(this, true);
    } else {
        if (active) {
            const float kill =
                GetRoundKillValue(shot->weapon, shot->shotKind, shot->roundKind, 1.5f, test.depth);
            // The full shock of a blow that failed: a kill value of 0.4 gives 162.5, which the
            // branches below then reduce.
            float s = kill * 375.0f + 12.5f;
            if (test.partial) {
                // A hit on the part that carries the gun spares the driver; on the hull below a
                // traversing turret it is a coin toss.
                const bool turretLike = location == 0 || (location == 1 && !GetTurretTraverseClass());
                const bool driverSpared = turretLike || (location == 1 && RandomInt(2) == 0);
                // Metal knocked loose inside endangers one man only: a kill value of 0.5 with a
                // crew of 5 gives 0.08. Severity is passed as zero because the shock is added
                // separately below.
                ApplyDamage(false, false, false,
                            kill * 0.8f / static_cast<float>(std::max<int>(record.crew, 1)), driverSpared,
                            true, 0.5f, 0.0f, false);
                SetNotice(kSpallNotice);
                s *= 0.5f;
            } else {
                const float r = test.ratio;
                // The nearer the round came to getting through, the more of the shock is felt:
                // about 0.08 of it at ratio 0, 0.15 at 0.5 and 0.3 close to 1.
                s *= -1.16034f * r * r * r * r + 2.04875f * r * r * r - 0.88774f * r * r + 0.216129f * r +
                     0.082512f;
            }
            AddCrewShock(s, true, false);
        }
        if (shot->roundKind == 1 || shot->roundKind == 2) {
            bool partial = test.partial;
            if (!partial)
                SetNotice(kDeflectionNotice);
            // Half the partial hits sound and scatter like plain bounces. This comes after the
            // notice, which therefore still reports the true result.
            if (partial && RandomInt(2) == 0)
                partial = false;
            const float scale = RandomInt(2) == 0 ? 1.0f + RandomFloat(1.5f) : 0.4f + RandomFloat(0.6f);
            const float impact = test.impact * scale;
            int32_t raise = 0;
            // The bands run from the heaviest down, so the first one exceeded decides: an impact
            // of 30 million passes only the second and third and raises the sound by 2.
            for (int i = 0; i < 3; ++i)
                if (impact > kImpactBands[i]) {
                    raise = 3 - i;
                    break;
                }
            if (BattleEvent* sound = PostSoundEvent(partial ? 23 : 22))
                sound->soundNumber += static_cast<uint32_t>(raise);
            if (shot->projectileEvent && gBattle) {
                // The round stops at the plate, on this vehicle where it stands; its pieces fly
                // off from there.
                BattleEvent& stopped = *shot->projectileEvent;
                stopped.targetUnit = nullptr;
                stopped.endX = x;
                stopped.endY = y;
                stopped.endHeight = GetElevation();
                gBattle->AddScatteredEvents(*shot->projectileEvent, partial);
            }
        } else {
            const float e = ShotDamageValue(shot);
            const bool traverse = GetTurretTraverseClass();
            // True for the front of whichever part carries the gun: the turret if it traverses
            // fully, the upper hull if not.
            const bool gunFront = face == 0 && ((location == 0 && traverse) || (location == 1 && !traverse));
            ApplyHitAftermath(e * 0.35f, shot, false, 0, gunFront ? 2 : 0, location == 2 ? 2 : 0);
            ApplyNonPenetratingHit(e, 0, false, false);
            PostFireSoundEvent(0, shot->weapon, shot->roundKind, x, y);
            if (shooter)
                shooter->RollContactCallOut(this, false);
        }
        // A round bouncing off a target that fights on shakes the crew that fired it.
        if (auto* firing = dynamic_cast<VehicleUnit*>(shooter);
            firing && (target || areaTarget) && GetMoraleState() < 5) {
            // With hit false the firing crew is not alerted by this, unless the added stress takes
            // it past the panic limit.
            firing->AddCrewShock(80.0f, false, false);
            firing->pendingChange = 1;
        }
    }

    if (active && bailOutDelay < 0 && !buttonedUp && CanUseTopWeapon(nullptr))
        ToggleHatch(true, 20.0f);

    if (test.impact > 0.0f && gBattle) {
        BattleEvent* event = gBattle->AddEvent(0);
        event->kind = BattleEvent::EventLargeEffect;
        event->x = x;
        event->y = y;
        event->height = GetElevation();
        // The blow is drawn coming from the firing unit's present position; without one, from
        // where the shot began.
        const float fromX = shooter ? shooter->x : shot->startX;
        const float fromY = shooter ? shooter->y : shot->startY;
        event->effectValues[0] = test.impact;
        event->effectValues[1] = HeadingDegrees(fromX - x, fromY - y);
        // The vehicle's own side sees its blow even when the enemy no longer counts it.
        for (const SideNumber s : kSideNumbers)
            event->visibleToSide[s] = active || s == SideNumberOf(side) ? 1 : 0;
    }
}

// Works out knock-out, lesser damage, crew chance, fire and explosion in that order, each leaning
// on the one before, and passes the lot to ApplyDamage in one call. Subsystem damage is the
// exception and is applied at once.
void VehicleUnit::ApplyPenetration(ShotRecord* shot, int32_t location, const PenetrationTest& test)
{
    const VehicleTypeRecord& record = Type();
    const bool pillbox = record.vehicleClass == kPillboxClass;
    const int32_t kind = shot->shotKind;
    const int32_t weapon = shot->weapon;
    if (kind != 6 && kind != 9) {
        const float scale = RandomInt(2) == 0 ? 0.667f + RandomFloat(0.333f) : 1.0f + RandomFloat(0.5f);
        if (BattleEvent* sound = PostSoundEvent(24))
            sound->soundNumber += static_cast<uint32_t>(DamageBand(ShotDamageValue(shot) * scale));
    }
    // Kept because location is folded next: 3 becomes the part carrying the gun and 4 the upper
    // hull, while sparing the driver depends on the part first struck.
    const int32_t struckAt = location;
    if (location == 3)
        location = GetTurretTraverseClass() ? 0 : 1;
    else if (location == 4)
        location = 1;
    if (record.flags & kFlameFuelFlag)
        specialRounds[kFlamePool] = 0;

    const ChargeEffect* charge = FindChargeEffect(weapon);
    const bool bailAtOnce = charge != nullptr;
    bool knockOut = false;
    bool driverSpared = false;
    float k = 0.0f;
    float w = 0.0f;
    if (charge) {
        // A vehicle that cannot move is easier to finish off: weapon 201 goes from 0.75 to 0.9.
        k = charge->knockOut + (immobilised ? 0.15f : 0.0f);
        if (RandomUnit() < k)
            knockOut = true;
        else if (RandomUnit() < charge->immobilise && !immobilised)
            DamageSubsystem(5);
        // On average one man of the crew is hurt: 0.2 each in a crew of 5.
        w = 1.0f / static_cast<float>(CrewClamp(record.crew));
        driverSpared = RandomInt(3) < 2;
    } else {
        driverSpared = struckAt == 0 || struckAt == 3;
        k = GetRoundKillValue(weapon, kind, shot->roundKind, test.ratio, test.depth);
        if (weapon == kCappedCharge)
            k = std::min(k, 0.7f);
        // The same chance is rolled twice, first for a knock-out and then for the gun or the
        // running gear. With k = 0.6 that makes 0.6 knocked out, 0.24 damaged and 0.16 neither.
        if (RandomUnit() < k) {
            knockOut = true;
        } else if (RandomUnit() < k) {
            const bool gunHit = location == 0 || (location == 1 && !GetTurretTraverseClass()) ||
                                (location == 1 && RandomInt(2) == 0);
            if (gunHit) {
                if (!gunDestroyed)
                    DamageSubsystem(6);
            } else if (!immobilised) {
                DamageSubsystem(5);
            }
        }
        // The crew's share: more explosive filler and a deeper hole hurt more men, a tough and
        // roomy vehicle fewer.
        const RoundRecord& round = gRoundTable.Row(FindWeaponRound(0, weapon, shot->roundKind, nullptr));
        const float filler = shot->roundKind == 0 ? round.factor : 0.05f;
        const float depth = std::min(std::max(test.ratio, 1.0f) - 1.0f, 2.0f);
        const float tough = 60.0f / static_cast<float>(std::max(record.toughness + 60, 1));
        const float crew = std::sqrt(4.0f / static_cast<float>(CrewClamp(record.crew)));
        // With filler 0.05, ratio 1.5, toughness 60 and a crew of 4 this is 0.3 * 0.7 * 0.5 * 1 =
        // 0.105 for each man.
        w = std::clamp((0.2f + 2.0f * filler) * (0.6f + 0.2f * depth) * tough * crew, 0.0f, 0.9f);
        if (pillbox && test.ratio < 5.0f)
            w = 0.0f;
    }

    bool fire = false;
    bool explodes = false;
    if (knockOut && !pillbox) {
        float q = 1.0f;
        if (!charge) {
            if (shot->roundKind == 3)
                q = 2.1f;
            else if (shot->roundKind == 0)
                q = 3.0f;
            else if (test.roundType == 3 || test.roundType == 7 || test.roundType == 10)
                q = 1.5f;
            else if (shot->roundKind == 1 && test.roundType != 1 && test.roundType != 9)
                q = 1.2f;
        }
        // A kill chance of 0.64 with q = 1.2 gives 1.2 * 0.8 * 0.5 = 0.48. A vehicle that burns
        // easily would reach 1.2, which the cap below brings back to 0.9.
        float f = q * std::sqrt(k) * 0.5f;
        if (record.flags & kBurnsEasilyFlag)
            f *= 2.5f;
        if (record.flags & kWetStowageFlag)
            f *= 0.8f;
        if (!HasWeapon(0))
            f *= 0.5f;
        f = std::min(f, 0.9f);
        // Shot kind 9 sets every vehicle it knocks out alight, so it is put in after the cap, and
        // it never makes one explode.
        if (kind == 9)
            f = 1.0f;
        fire = RandomUnit() < f;
        if (fire && kind != 9) {
            float e = HasWeapon(0) ? 0.333f : 0.2f;
            // Surer kills explode more often: at k = 1 the chance rises from 0.333 to about 0.49.
            if (k > 0.8f)
                e *= 1.0f + (k - 0.8f) * 2.3f;
            explodes = RandomUnit() < e;
        }
    } else if (!knockOut && pillbox) {
        // A round through a pillbox's embrasure that does not wreck it still sets the inside on
        // fire, and the fire puts it out of action; a wrecked one is left without the fire and
        // loses its crew by the round alone.
        fire = true;
    }

    // An explosion kills everyone and a fire sets a floor, 2.1 / 5 = 0.42 for a crew of 4. A
    // charge that failed to knock the vehicle out hurts nobody unless there is fire.
    float crewChance = 0.0f;
    if (knockOut && explodes)
        crewChance = 1.0f;
    else if (fire)
        crewChance = std::max(w, 2.1f / static_cast<float>(CrewClamp(record.crew) + 1));
    else if (!knockOut && charge)
        crewChance = 0.0f;
    else {
        crewChance = w;
        if (location == 0 && !charge && !pillbox)
            crewChance *= 1.5f;
        if (GetArmorCoverage(0) == 2)
            crewChance *= 1.5f;
        if (pillbox)
            crewChance *= 0.667f;
    }
    // The kill chance k doubles as the severity, which sets the crew's shock and how soon it
    // leaves.
    ApplyDamage(knockOut, fire, explodes, std::min(crewChance, 1.0f), driverSpared, false, 1.0f, k,
                bailAtOnce);
}
