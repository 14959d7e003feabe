/*
 * Turns a substitution code into a small arm by comparing a percentage draw with limits that shift
 * with the scenario date. ResolveSmallArmCode enters Resolve, which repeats ResolveOnce while the
 * result is itself marked as a substitution. Dates are year times 100 plus month, so 4207 is July
 * 1942.
 */
#include "units/weapons/SmallArmRules.h"

#include <algorithm>

#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

// The data check refuses substitution chains that loop; this only guards a damaged table.
constexpr int kMaxSubstitutionDepth = 16;

int32_t ResolveOnce(int32_t code, int32_t d, int32_t D)
{
    const int32_t yy = D / 100;
    switch (code) {
    case 16:
        return D >= 4108 && d < 13 ? 64 : 9;
    case 17:
        if (D <= 4112)
            return d < 67 ? 9 : 10;
        if (D <= 4212)
            return d < 20 ? 10 : d < 60 ? 9 : d < 80 ? 11 : 64;
        if (D <= 4409)
            return d < 50 ? 9 : d < 67 ? 10 : d < 84 ? 11 : 64;
        return d < 25 ? 9 : d < 35 ? 10 : d < 47 ? 11 : 64;
    case 18:
        // At 4110 the limit is 24, so draws 0 to 23 give 64. Up to 4106 it is not positive and 13
        // is certain.
        if (D <= 4112)
            return d < (D - 4106) * 6 ? 64 : 13;
        if (D <= 4212) {
            // At 4205 c is 12: draws below 12 give 64, those below 32 give 9, the rest 13.
            const int32_t c = std::max(0, (4207 - D) * 6);
            return d < c ? 64 : d < c + (D - 4200) * 4 ? 9 : 13;
        }
        if (D <= 4312)
            return d < 45 ? 9 : 13;
        return d < 15 ? 14 : d < 60 ? 13 : 9;
    case 30:
        return DateChanceReached(D, d) ? 27 : 25;
    case 31:
        return DateChanceReached(D, d) ? 28 : 26;
    case 39:
        return DateChanceReached(D, d) ? 38 : 37;
    case 61:
        return d < (yy - 41) * 5 + 60 ? 15 : 64;
    case 62:
        return d < 80 - (yy - 41) * 10 ? 23 : 19;
    case 64:
        if (D >= 4201)
            return 12;
        // At 4109 the limit is 50 - 21 = 29.
        return d < 50 - 7 * ((D - 6) % 100) ? 63 : 12;
    default:
        return code;
    }
}

int32_t Resolve(int32_t code, bool randomise, int depth)
{
    // Each link of a chain makes its own draw, so a longer chain advances the shared generator
    // further.
    const int32_t d = randomise ? RandomInt(100) : 49;
    const int32_t result = ResolveOnce(code, d, CurrentScenarioDate());
    if (result != code && gSmallArmTable.Row(result).substitution && depth < kMaxSubstitutionDepth)
        return Resolve(result, randomise, depth + 1);
    return result;
}

} // namespace

int32_t SmallArmClassCode(int32_t smallArm)
{
    if (smallArm == kNoSmallArm)
        return 0;
    const uint32_t armClass = gSmallArmTable.Row(smallArm).armClass;
    return armClass == 3 ? 1 : armClass == 4 ? 2 : 0;
}

int32_t ResolveSmallArmCode(int32_t code, bool randomise)
{
    return Resolve(code, randomise, 0);
}

bool DateChanceReached(int32_t date, int32_t draw)
{
    // With the fixed draw of 49 the answer turns true at 4307, where the limit rises from 33 to
    // 67.
    if (date < 4207)
        return false;
    if (date < 4213)
        return draw < 10;
    if (date < 4307)
        return draw < 33;
    if (date < 4313)
        return draw < 67;
    if (date < 4407)
        return draw < 90;
    return true;
}
