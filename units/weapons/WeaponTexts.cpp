/*
 * Builds short display texts from string resources and digits. ScenarioDateText starts the text
 * anew, while the others append to what the caller already has, so pieces can be chained. The
 * weapon and infantry tables supply the figures and classes.
 */
#include "units/weapons/WeaponTexts.h"

#include "framework/PString.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

// These ids must match the string resources. kMonthNames is a base to which the month is added, so
// June is 606.
enum : int {
    kMonthNames = 600,
    kGunMillimetres = 1062,
    kFast = 1100,
    kMedium = 1101,
    kSlow = 1102,
    kImmobile = 1411,
    kVerySlow = 1412,
    kGunTimes = 1084,
    kSeconds = 1171,
    kMinutes = 1172,
    kBarrelLength = 1840,
};

} // namespace

void ScenarioDateText(PString& text, int32_t date, bool longForm)
{
    text.LoadResource(kMonthNames + date % 100);
    text.AppendCString(longForm ? " 19" : " ");
    // The dates of the war are all in the 1940s.
    text.AppendChar('4');
    // Adding 8 to the two-digit year yields the ASCII digit: 43 + 8 = 51, which is '3'. This holds
    // for years 40 to 49.
    text.AppendChar(static_cast<char>(date / 100 + 8));
}

void DurationText(PString& text, int32_t seconds)
{
    if (seconds < 60) {
        text.AppendNumber(seconds);
        text.AppendResource(kSeconds);
    } else {
        // Adding 30 rounds to the nearest minute: 89 gives 1 and 90 gives 2.
        text.AppendNumber((seconds + 30) / 60);
        text.AppendResource(kMinutes);
    }
}

void GunDescriptionText(PString& text, int32_t weapon, bool shortForm)
{
    const WeaponRecord& record = gWeaponTable.Row(weapon);
    if (record.barrels > 1) {
        text.AppendNumber(record.barrels);
        if (shortForm)
            text.AppendChar('x');
        else
            text.AppendResource(kGunTimes);
    }
    const float calibre = record.calibre > 0.0f ? record.calibre : 0.0f;
    text.AppendDecimal(calibre, 1);
    // Turns "20.0" into "20" by dropping the zero and its separator. It must directly follow
    // AppendDecimal, since it inspects the end of the text.
    if (text.CharFromEnd(0) == '0')
        text.RemoveLast(2);
    text.AppendResource(kGunMillimetres);
    if (record.barrelLength != 0.0f) {
        text.AppendResource(kBarrelLength);
        text.AppendNumber(static_cast<int32_t>(record.barrelLength));
    }
}

void SpeedClassText(Unit& unit, PString& text)
{
    // The type index is used as an infantry table row, so the unit must be infantry.
    const InfantryTypeRecord& type = gInfantryTypeTable.Row(unit.typeIndex);
    int id = kMedium;
    switch (type.speedClass) {
    case 0:
        id = kImmobile;
        break;
    case 1:
        // Light pieces can be manhandled a little; heavy ones not at all.
        id = unit.GetSpeedClass() == 1 && type.sizeClass < 9 ? kVerySlow : kImmobile;
        break;
    case 2:
        id = kSlow;
        break;
    case 4:
        id = kFast;
        break;
    default:
        break;
    }
    text.AppendResource(id);
}
