/*
 * Picks burst sizes, report sounds and call-out counts from tables, drawing from the shared
 * generator where several answers fit. ExplosionSoundClass settles special weapon numbers first
 * and otherwise grades the round's mass through ClassByMass. DrawSoundingSmallArm yields an arm,
 * whose sound class a caller can then pass to SmallArmReportSound. No state is kept here, but an
 * added, dropped or reordered draw shifts later results of the generator.
 */
#include "units/sound/SoundChoice.h"

#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr int kVoiceCodes = 45;

// Recorded call-outs of the first nation of each side; the others have none of their own.
const int8_t kVoiceRow[kVoiceCodes] = {2, 1, 2, 2, 0, 2, 1, 2, 2, 0, 2, 2, 2, 2, 4, 2, 2, 2, 6, 0, 5, 4, 4,
                                       2, 2, 2, 2, 0, 0, 2, 2, 1, 1, 5, 0, 2, 1, 1, 3, 4, 2, 3, 2, 3, 0};

struct SoundRange {
    int32_t soundClass;
    int32_t first;
    int32_t last;
};

const SoundRange kReports[] = {{0, 398, 398}, {2, 377, 378},  {3, 380, 383},  {5, 422, 426},  {6, 488, 492},
                               {9, 481, 483}, {11, 363, 366}, {12, 472, 475}, {15, 391, 394}, {17, 334, 336}};

// The bigger the burst, the likelier the heavier sound; between the steps a coin decides.
int32_t ClassByMass(float s, bool& loud)
{
    loud = true;
    if (s < 1.8f) {
        loud = false;
        return 0;
    }
    if (s < 4.0f)
        return 0;
    if (s < 5.5f)
        return RandomInt(3) == 0 ? 1 : 0;
    if (s < 10.0f)
        return RandomInt(2) == 0 ? 1 : 0;
    if (s < 18.0f)
        return 1;
    if (s < 26.0f)
        return RandomInt(2) == 0 ? 2 : 1;
    if (s < 45.0f)
        return 2;
    if (s < 75.0f)
        return RandomInt(2) == 0 ? 3 : 2;
    if (s < 125.0f)
        return 3;
    return 4;
}

} // namespace

bool ExplosionSoundClass(int32_t weapon, int32_t roundKind, int32_t& sizeClass, bool& loud)
{
    // Returns before either output is written, so sizeClass and loud keep the caller's values.
    if (weapon == 200)
        return false;
    loud = true;
    const uint32_t kind = gWeaponTable.Row(weapon).kind;
    // The row is read even for kNoWeapon, so its kind counts only for a real weapon; kNoWeapon
    // gets size 2 further down.
    if (weapon == 193 || (kind == 9 && weapon != kNoWeapon)) {
        sizeClass = 0;
        loud = false;
    } else if (weapon == 195) {
        sizeClass = 2;
        loud = false;
    } else if (weapon == 197 || weapon == 198 || weapon == 199 || weapon == 201) {
        sizeClass = 1;
        loud = false;
    } else if (weapon == kNoWeapon) {
        sizeClass = 2;
    } else if (roundKind == 1 || roundKind == 2 || roundKind == 5) {
        sizeClass = 0;
    } else {
        float s = gRoundTable.Row(FindWeaponRound(0, weapon, roundKind, nullptr)).mass;
        // A kind 3 round of mass 6 counts as 4.5, which gives class 1 one time in three and
        // otherwise class 0.
        if (roundKind == 3)
            s *= 0.75f;
        sizeClass = ClassByMass(s, loud);
    }
    return true;
}

int32_t SmallArmReportSound(int32_t soundClass)
{
    // Both ends are included: class 2 draws 377 or 378. A class without a row falls back to 401 to
    // 405.
    for (const SoundRange& r : kReports)
        if (r.soundClass == soundClass)
            return r.first + RandomInt(r.last - r.first + 1);
    return 401 + RandomInt(5);
}

int32_t DrawSoundingSmallArm(const int32_t arms[], const int32_t men[], int slots, float range, bool moving)
{
    constexpr int kMaxSlots = 4;
    int32_t weights[kMaxSlots] = {};
    int32_t total = 0;
    slots = slots < 0 ? 0 : (slots > kMaxSlots ? kMaxSlots : slots);
    for (int i = 0; i < slots; ++i) {
        const SmallArmRecord& arm = gSmallArmTable.Row(arms[i]);
        if (arm.range < range || (moving && arm.movingCount == 0))
            continue;
        int32_t w = arm.soundWeight * (men[i] > 0 ? men[i] : 0);
        // Halving rounds up, so a weight of 1 stays in the draw while moving.
        if (moving && arm.movingCount != 3)
            w = (w + 1) / 2;
        weights[i] = w > 0 ? w : 0;
        total += weights[i];
    }
    if (total <= 0)
        return 1;
    int32_t r = RandomInt(total);
    // Zero weights cannot win, since r must drop below 0. With weights 3, 0, 2 a draw of 0 or 1
    // picks slot 2, and 2 to 4 picks slot 0.
    for (int i = slots - 1; i >= 0; --i) {
        r -= weights[i];
        if (r < 0)
            return arms[i];
    }
    return arms[0];
}

int32_t VoiceVariants(int32_t nation, int32_t code)
{
    if (code < 0 || code >= kVoiceCodes)
        return 0;
    if (nation == 0)
        return kVoiceRow[code];
    // Code 44 is 0 in the shared row, hence the exception.
    if (nation == 5)
        return code == 44 ? 2 : kVoiceRow[code];
    return 0;
}
