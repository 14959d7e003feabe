/*
 * Resolves which ammunition a weapon has at the current date and how its load divides among round
 * kinds. The date comes from the battle, else the operation, else a constant, and is read afresh
 * on each call. FindWeaponRound matches it against the round table, and WeaponAmmoInfo uses that
 * search to move the shares of unavailable kinds. The remaining functions turn dates into month
 * counts, classes and rating adjustments.
 */
#include "units/weapons/WeaponRounds.h"

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "units/GameDataTables.h"

namespace {

// The date on which the rules fall back when nothing is being fought.
constexpr int32_t kDefaultDate = 4306;
// The temperature the rules fall back on: cool, which neither dims the light nor jams arms.
constexpr int32_t kMildTemperature = 2;

// Mode 2 is essential: the other modes fall back to another row instead of answering 0.
bool Missing(int32_t weapon, int32_t kind)
{
    return FindWeaponRound(2, weapon, kind, nullptr) == 0;
}

// The total is kept as long as from and to differ; with equal indexes the share would be lost.
void MoveShare(int32_t out[6], int from, int to)
{
    out[to] += out[from];
    out[from] = 0;
}

} // namespace

int32_t CurrentScenarioDate()
{
    if (gBattle)
        return gBattle->date;
    if (gOperation)
        return gOperation->date;
    return kDefaultDate;
}

int32_t CurrentTemperature()
{
    if (gBattle)
        return gBattle->Environment();
    if (gOperation)
        return gOperation->Environment();
    return kMildTemperature;
}

int32_t FindWeaponRound(int32_t mode, int32_t weapon, int32_t roundKind, float* muzzleVelocity)
{
    const int32_t date = CurrentScenarioDate();
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    int first = -1;
    for (int i = 0; i < WeaponRecord::kRoundRowCount; ++i) {
        const int32_t row = record.RoundRow(i);
        // The first row number below 1 ends the list, so rows after a gap are not seen.
        if (row < 1)
            break;
        const RoundRecord* round = gRoundTable.Find(row);
        if (!round || static_cast<int32_t>(round->kind) != roundKind)
            continue;
        // Remembered before the date test, so that the fallback can use a row of the right kind
        // that is out of date.
        if (first < 0)
            first = i;
        if (round->firstDate <= date && date <= round->lastDate) {
            if (muzzleVelocity)
                *muzzleVelocity = record.MuzzleVelocity(i);
            return row;
        }
    }
    // The muzzle velocity is left untouched on this path, so the caller must test the result
    // first.
    if (mode == 2)
        return 0;
    const int pair = first >= 0 ? first : 0;
    if (muzzleVelocity)
        *muzzleVelocity = record.MuzzleVelocity(pair);
    return record.RoundRow(pair);
}

int32_t WeaponVariantForDate(int32_t weapon)
{
    if (CurrentScenarioDate() >= 4303)
        return weapon;
    switch (weapon) {
    case 186:
    case 188:
    case 192:
    case 195:
    case 197:
    case 199:
    case 202:
        return weapon - 1;
    default:
        return weapon;
    }
}

int32_t MonthIndexOfDate(int32_t date)
{
    // 4306 gives 2 * 12 + 6 - 6 = 24.
    return (date / 100 - 41) * 12 + date % 100 - 6;
}

int8_t DateOffsetClass(int32_t date, const uint8_t* table)
{
    if (!gBattle && !gOperation)
        return 1;
    // The last month of the war counts with the one before it.
    auto index = [](int32_t d) { return MonthIndexOfDate(d == 4505 ? 4504 : d); };
    // The folding applies to both dates. From 4106 to 4505 counts 46 months, the last table entry,
    // where 47 would have fallen outside it.
    const int32_t n = index(CurrentScenarioDate()) - index(date);
    if (n >= 47)
        return 1;
    return static_cast<int8_t>(table[n < 0 ? 0 : n]);
}

float DateTableFactor(int32_t index)
{
    static const float kFactors[17] = {-3.0f, 10.0f, 3.0f, 2.5f, 2.25f, 2.0f, 1.8f,  1.65f, 1.5f,
                                       1.4f,  1.3f,  1.2f, 1.1f, 1.05f, 1.0f, 0.95f, 0.9f};
    return index >= 0 && index < 17 ? kFactors[index] : 1.0f;
}

int32_t AdjustRatingForYear(int32_t rating, bool lateRow)
{
    static const int32_t kLate[5] = {2, 0, 1, 2, 3};
    static const int32_t kEarly[5] = {9, 2, 1, 0, -1};
    // Zero and ratings from 6 up bypass the adjustment; the final clamp to 5 keeps adjusted
    // ratings out of that upper range.
    if (rating == 0 || rating >= 6)
        return rating;
    int32_t year = CurrentScenarioDate() / 100 - 41;
    year = year < 0 ? 0 : (year > 4 ? 4 : year);
    // In 1942 a rating of 3 stays 3 with lateRow and drops to 1 without it. In 1945 the early row
    // raises ratings by 1.
    const int32_t adjusted = rating - (lateRow ? kLate[year] : kEarly[year]);
    return adjusted < 0 ? 0 : (adjusted > 5 ? 5 : adjusted);
}

int32_t WeaponAmmoInfo(int32_t weapon, bool lateRow, int32_t entry, int32_t out[6])
{
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    int32_t r = AdjustRatingForYear(static_cast<int32_t>(record.Rating(entry)), lateRow);
    if (r != 0 && Missing(weapon, 2))
        r = 0;
    out[2] = r != 0 ? 1 : 0;
    out[1] = r == 7 ? 0 : record.ShareKind1(entry);
    out[3] = record.ShareKind3(entry);
    out[5] = record.ShareKind5(entry);
    out[4] = record.ShareKind4(entry);
    // Kind 0 takes the remainder, so the shares start at 100 in total unless the rating is 7,
    // which empties kinds 0 and 1.
    out[0] = r == 7 ? 0 : 100 - out[4] - out[5] - out[3] - out[1];
    // The order of these moves matters. With kinds 1 and 3 missing and no kind 2, shares of 50, 30
    // and 10 for kinds 0, 1 and 3 go 30 to kind 3, 40 back to kind 1, then 40 to kind 0, making
    // 90. The second test of kind 1 catches what kind 3 handed back.
    if (Missing(weapon, 0))
        MoveShare(out, 0, 1);
    if (Missing(weapon, 1) && !out[2])
        MoveShare(out, 1, 3);
    if (Missing(weapon, 3))
        MoveShare(out, 3, 1);
    if (Missing(weapon, 1) && !out[2])
        MoveShare(out, 1, 0);
    if (Missing(weapon, 5))
        MoveShare(out, 5, 0);
    if (Missing(weapon, 4))
        MoveShare(out, 4, 0);
    return r;
}
