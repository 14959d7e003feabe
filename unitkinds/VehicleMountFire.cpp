// What a vehicle's machine-gun mounts add to a fire option, and the mount tests it rests on.
#include "opponent/FireOptionScoring.h"
#include "opponent/ScoringContext.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitDistance.h"

namespace {

// Scores how much a vehicle's fire at a target is worth, adding the best-suited machine-gun mount
// to the main gun. The small queries about usable guns feed that score, and a unit under threat
// can turn it round by asking its shooter for the same figure. The scoring borrows the vehicle's
// weapon selection fields, so it saves them first and puts them back before the main gun is
// weighed.
constexpr uint32_t kNoArm = 73;
constexpr uint32_t kFlameArmClass = 4;

// Null for the code 73 as well as for a failed table lookup, so callers need just one test.
const SmallArmRecord* ArmOf(uint32_t arm)
{
    return arm == kNoArm ? nullptr : gSmallArmTable.Find(static_cast<int32_t>(arm));
}

} // namespace

bool VehicleUnit::IsHullDownFrom(Unit* other)
{
    return IsHullDownTo(other);
}

int32_t VehicleUnit::FirstMountRounds()
{
    return UsableGunsMount0();
}

int32_t VehicleUnit::SecondMountRounds(bool forFire)
{
    return UsableGunsMount1(forFire);
}

int32_t VehicleUnit::ThirdMountRounds(bool forFire)
{
    return UsableGunsMount2(forFire);
}

// The roles are swapped: the shooter does the scoring and this vehicle is its target. Without a
// shooter the danger is 0.
float VehicleUnit::MountFireDanger(Unit* shooter, int32_t ammunition)
{
    return shooter ? shooter->ScoreMountFire(this, ammunition, false, true, true, 0, 1, false) : 0.0f;
}

bool VehicleUnit::HasUsableGun(bool forFire)
{
    return HasWeapon(0) || FirstMountRounds() != 0 || SecondMountRounds(forFire) != 0 ||
           ThirdMountRounds(forFire) != 0;
}

// Judged from the type record alone: ammunition, damage and crew play no part. One flame-class
// mount is enough, whatever the main weapon.
bool VehicleUnit::HasSpecialWeapon(int32_t variant)
{
    const VehicleTypeRecord& type = GetTypeRecord(variant);
    if (type.mainWeapon != static_cast<uint32_t>(kNoWeapon) &&
        gWeaponTable.Row(static_cast<int32_t>(type.mainWeapon)).kind == 6)
        return true;
    for (uint32_t arm : {type.mg1SmallArm, type.mg2SmallArm, type.mg3SmallArm}) {
        const SmallArmRecord* record = ArmOf(arm);
        if (record && record->armClass == kFlameArmClass)
            return true;
    }
    return false;
}

float VehicleUnit::ScoreMountFire(Unit* target, int32_t kind, bool wide, bool substitute, bool morale,
                                  int32_t selector, int32_t armourVariant, bool closeBonus)
{
    if (!target)
        return 0.0f;
    float m = 0.0f;
    // A vehicle with just its main gun passes too; no mount is then ready and m stays 0.
    if (HasUsableGun(!wide)) {
        const uint8_t savedFlag = alternateWeapon;
        const uint32_t savedArm = selectedSmallArm;
        const float d = UnitDistance3D(*this, *target);
        // The mount is scored as the alternate weapon, so the flag must stand before
        // ScoreFireOption runs.
        alternateWeapon = 1;
        const VehicleTypeRecord& type = Type();
        struct Mount {
            uint32_t arm;
            bool ready;
        };
        const Mount mounts[3] = {
            {type.mg1SmallArm, type.mg1SmallArm != kNoArm && FirstMountRounds() != 0},
            {type.mg2SmallArm, type.mg2Count != 0 && SecondMountRounds(!wide) != 0},
            {type.mg3SmallArm, type.mg3Count != 0 && ThirdMountRounds(!wide) != 0},
        };
        auto qualifies = [&](int i, int wantClass, bool machineGunToo) {
            // The range must exceed the distance: an arm reaching 400 is refused at exactly 400.
            const SmallArmRecord* arm = ArmOf(mounts[i].arm);
            if (!arm || !mounts[i].ready || static_cast<float>(arm->range) <= d)
                return false;
            if (wantClass < 0)
                return true;
            return arm->armClass == static_cast<uint32_t>(wantClass) || (machineGunToo && arm->armClass == 3);
        };
        // One mount at most is picked. Flame arms come first, in the order 1, 0, 2; then, against
        // armour, mount 2 with a class 3 arm; then whatever is ready and in range, again 1, 0, 2.
        // So a flame arm in mount 0 beats an ordinary gun in mount 1.
        int picked = -1;
        if (qualifies(1, 4, false))
            picked = 1;
        else if (qualifies(0, 4, false))
            picked = 0;
        else if (qualifies(2, 4, false))
            picked = 2;
        else if (target->IsArmored(armourVariant, 0) && qualifies(2, 4, true))
            picked = 2;
        else if (qualifies(1, -1, false))
            picked = 1;
        else if (qualifies(0, -1, false))
            picked = 0;
        else if (qualifies(2, -1, false))
            picked = 2;
        if (picked >= 0) {
            selectedSmallArm = mounts[picked].arm;
            m = ::ScoreFireOption(*this, *target, kind, wide, substitute, morale, selector, armourVariant,
                                  closeBonus);
        }
        // Restored before the main gun's score below, which would otherwise be worked out with the
        // mount's selection.
        alternateWeapon = savedFlag;
        selectedSmallArm = savedArm;
    }
    const float main = HasWeapon(selector) ? ::ScoreFireOption(*this, *target, kind, wide, substitute, morale,
                                                               selector, armourVariant, closeBonus)
                                           : 0.0f;
    return m + main;
}
