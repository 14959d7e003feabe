// The two labels over a vehicle: its state, morale, mobility and armament, and for four seconds
// of replay after an armour hit where the hit struck and what it did.
#include "battle/Battle.h"
#include "battle/BattleQueries.h"
#include "battle/GameContext.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "models/UnitStatusStrings.h"
#include "models/VehicleHitRecord.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"

namespace {

using namespace UnitStatusStrings;

enum : int {
    kCasualties = 419,
    kCasualty = 420,
    kSeparator = 1080,
    kBailingOut = 1137,
    kTurret = 1392,
    kPartialPenetration = 1447,
    kImmobilized = 1450,
    kBogged = 1451,
    kGunDestroyed = 1452,
    kGun = 1453,
    kMg = 1454,
    kWheel = 1455,
    kTrack = 1456,
    kHitSuffix = 1457,
    kDamaged = 1458,
    kNoSeriousDamage = 1459,
    kFront = 1460,
    kSide = 1461,
    kRear = 1462,
    kSuperstructure = 1463,
    kUpperHull = 1464,
    kLowerHull = 1465,
    kTop = 1466,
    kPenetration = 1467,
    kAtWeakPoint = 1468,
    kImmobilizedGunDamaged = 1470,
    kImmobilizedMgDamaged = 1471,
    kGunDamaged = 1472,
    kMgDamaged = 1473,
    kShellBrokeUp = 1474,
    kRicochet = 1475,
    kFlaking = 1476,
    kCrewHit = 1477,
    kRearDoor = 1478,
    kFiringSlit = 1479,
    kHit = 1910,
};

constexpr int32_t kReportSteps = 160;
constexpr int32_t kAmmoCounted = 5;
constexpr uint32_t kNoTurret = 5;
constexpr int32_t kHitLabelColour = 3;
constexpr float kHitLabelDrop = 2.0f;
constexpr float kHighViewOffset = 5.0f;
// The report's seventh flag, a demolition charge, which the text tells as a plain hit.
constexpr int kPlainHitFlag = 6;

bool Wheeled(uint32_t vehicleClass)
{
    return vehicleClass <= 2;
}

void Separator(PString& line)
{
    if (line.Length() > 0)
        line.AppendResource(kSeparator);
}

// An enemy vehicle told only in outline: the enemy detail the texts give is the fog-of-war
// setting's, and from Full (2) on they hide it. The enemy is judged against the side at this
// machine, which is also the side the battlefield is seen through whenever one is chosen.
bool EnemyDetailHidden(VehicleUnit& v)
{
    return !v.IsLocalPlayers() && gGameContext && gGameContext->FogOfWar() > 1;
}

} // namespace

VehicleHitRecord LastHitRecord(const VehicleUnit& v)
{
    VehicleHitRecord r;
    r.step = v.lastHitReportStep;
    r.location = v.hitReportValues[0];
    r.face = v.hitReportValues[1];
    r.penetration = v.hitReportValues[2];
    r.casualties = v.hitReportValues[3];
    // A round that came within reach of the plate without passing it breaks up on it instead of
    // glancing off: the partial-hit notice is what tells that.
    r.shellBrokeUp = v.hitReportFlags[kPartialNotice] != 0;
    r.weakPoint = v.hitReportFlags[kWeakSpotNotice] != 0;
    r.flaking = v.hitReportFlags[kSpallNotice] != 0;
    r.ricochet = v.hitReportFlags[kDeflectionNotice] != 0;
    r.immobilised = v.hitReportFlags[kImmobilisedNotice] != 0;
    r.damaged = v.hitReportFlags[kGunDamagedNotice] != 0;
    r.plainHit = v.hitReportFlags[kPlainHitFlag] != 0;
    return r;
}

void StoreLastHitRecord(VehicleUnit& v, const VehicleHitRecord& r)
{
    v.lastHitReportStep = static_cast<int16_t>(r.step);
    v.hitReportValues[0] = r.location;
    v.hitReportValues[1] = r.face;
    v.hitReportValues[2] = r.penetration;
    v.hitReportValues[3] = r.casualties;
    v.hitReportFlags[kWeakSpotNotice] = r.weakPoint;
    v.hitReportFlags[kPartialNotice] = r.shellBrokeUp;
    v.hitReportFlags[kSpallNotice] = r.flaking;
    v.hitReportFlags[kDeflectionNotice] = r.ricochet;
    v.hitReportFlags[kImmobilisedNotice] = r.immobilised;
    v.hitReportFlags[kGunDamagedNotice] = r.damaged;
    v.hitReportFlags[kPlainHitFlag] = r.plainHit;
}

void VehicleUnit::AppendStatusText()
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return;
    PString255 line1, line2;
    int32_t colour1 = 0, colour2 = 0;
    const VehicleTypeRecord& type = Type();
    if (!active) {
        line1.LoadResource(IsWaitingOffMap() ? kAbandoned : IsArmed() ? kKnockedOut : kEliminated);
    } else {
        if (EnemyDetailHidden(*this))
            return;
        if (bailOutDelay >= 0) {
            line1.LoadResource(kBailingOut);
        } else {
            int32_t m = GetMoraleState();
            if (m >= 2 && m <= 4)
                --m;
            // A vehicle has no pinned state: its states 2 to 4 read one lower, so 4 shows shaken.
            const MoraleWord word = MoraleWordOf(m);
            const bool morale = word.id != 0;
            if (morale) {
                line1.LoadResource(word.id);
                if (word.colour != 0)
                    colour1 = word.colour;
            }
            const bool stuck = immobilised && type.vehicleClass != kPillboxClass;
            if (stuck || bogged) {
                Separator(line1);
                line1.AppendResource(stuck ? kImmobilized : kBogged);
                colour1 = morale ? std::min(colour1, 1) : 1;
            }
            const bool mainWeapon = HasWeapon(0);
            if (gunDestroyed && (mainWeapon || type.mg2Count > 0)) {
                line2.LoadResource(kGunDestroyed);
                colour2 = 0;
            } else if (mainWeapon) {
                int32_t total = 0;
                for (int i = 0; i < kAmmoCounted; ++i)
                    total += ammunition[i];
                if (total == 0) {
                    line2.LoadResource(kOutOfAmmo);
                    colour2 = 0;
                } else if (total <= type.mainWeaponLoad / 4) {
                    line2.LoadResource(kLowAmmo);
                    colour2 = 2;
                }
            }
        }
    }
    map->DrawLabelAtPoint(line1, colour1, line2, colour2, x, y, GetElevation());
}

void VehicleUnit::HitReportText()
{
    Battlefield* map = Battlefield::Current();
    if (!map)
        return;
    // A copy: the report sets aside a pillbox's immobilised notice without writing it back to the
    // vehicle, so drawing never changes a unit and what is shown never depends on whether or how
    // often it was drawn. Nothing else reads the notice (the unit panel and the status label read
    // the unit's own immobilised flag and leave pillboxes out, and the saved game does not hold
    // it), each hit replaces the whole record, and every draw of the same record clears it at the
    // same point, so a write-back would show the player nothing different.
    VehicleHitRecord hit = LastHitRecord(*this);
    if (hit.step < 0 || GetVisibleStatus(false) < 2)
        return;
    const int32_t now = CurrentReplayStep();
    if (now < hit.step || now > hit.step + kReportSteps)
        return;
    const VehicleTypeRecord& type = Type();
    const bool full = !EnemyDetailHidden(*this);
    const bool armoured = IsArmored(0, 0);
    const bool mainWeapon = HasWeapon(0);
    PString255 line1, line2;

    auto draw = [&] {
        const SideNumber viewer = Battlefield::ViewedSide();
        const float offset = map->ViewLevel(viewer) >= 5 ? kHighViewOffset : 0.0f;
        map->DrawLabelAtPoint(line1, kHitLabelColour, line2, kHitLabelColour, x + offset, y + offset,
                              GetElevation() - kHitLabelDrop);
    };

    if (hit.plainHit) {
        line1.LoadResource(kHit);
        draw();
        return;
    }
    if ((hit.location == 5 || hit.location == 6) && armoured) {
        if (hit.location == 6)
            line1.LoadResource(mainWeapon ? kGun : kMg);
        else
            line1.LoadResource(Wheeled(type.vehicleClass) ? kWheel : kTrack);
        line1.AppendResource(kHitSuffix);
        if (hit.immobilised && (full || GetVisibleStatus(false) >= 4))
            line2.LoadResource(kImmobilized);
        else if (full)
            line2.LoadResource(hit.damaged ? kDamaged : kNoSeriousDamage);
        draw();
        return;
    }
    if (type.vehicleClass == kPillboxClass) {
        if (hit.location == 1)
            line1.LoadResource(hit.face == 2 ? kRearDoor : kFiringSlit);
        // A pillbox cannot be stopped; the notice is dropped here for this draw only (above).
        hit.immobilised = false;
    } else if (armoured) {
        if (hit.location != 3 && hit.location != 4) {
            line1.AppendResource(hit.face == 0 ? kFront : hit.face == 1 ? kSide : kRear);
            line1.AppendChar(' ');
        }
        switch (hit.location) {
        case 1:
            line1.AppendResource(kUpperHull);
            break;
        case 2:
            line1.AppendResource(kLowerHull);
            break;
        case 3:
        case 4:
            line1.AppendResource(kTop);
            break;
        default:
            line1.AppendResource(type.traverseClass != kNoTurret ? kTurret : kSuperstructure);
            break;
        }
    }
    const bool flaking = full && hit.flaking && armoured;
    if (hit.penetration != 0 && armoured) {
        line1.AppendResource(hit.penetration == 1 ? kPartialPenetration : kPenetration);
        if (hit.weakPoint)
            line1.AppendResource(kAtWeakPoint);
    } else {
        line1.AppendResource(kHitSuffix);
    }
    const bool minor =
        hit.penetration == 0 && !hit.immobilised && !hit.damaged && (hit.casualties <= 0 || flaking);
    if (minor) {
        if (hit.shellBrokeUp)
            line2.LoadResource(kShellBrokeUp);
        else if (hit.ricochet)
            line2.LoadResource(kRicochet);
        else if (!flaking)
            line2.AppendResource(kNoSeriousDamage);
        if (flaking) {
            Separator(line2);
            line2.AppendResource(kFlaking);
            if (hit.casualties > 0 || !active)
                line2.AppendResource(kCrewHit);
        }
        draw();
        return;
    }
    if (!active || (full && bailOutDelay >= 0)) {
        line2.LoadResource(kKnockedOut);
        draw();
        return;
    }
    if (!full) {
        draw();
        return;
    }
    if (hit.immobilised) {
        if (hit.damaged)
            line2.LoadResource(mainWeapon ? kImmobilizedGunDamaged : kImmobilizedMgDamaged);
        else
            line2.LoadResource(kImmobilized);
    } else if (hit.damaged && (mainWeapon || type.mg2Count > 0)) {
        line2.LoadResource(mainWeapon ? kGunDamaged : kMgDamaged);
    }
    if (hit.casualties > 0) {
        Separator(line2);
        line2.AppendNumber(hit.casualties);
        line2.AppendChar(' ');
        line2.AppendResource(hit.casualties == 1 ? kCasualty : kCasualties);
    }
    if (line2.Length() == 0)
        line2.LoadResource(kNoSeriousDamage);
    draw();
}
