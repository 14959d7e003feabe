#include "units/NationRules.h"

#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

int32_t NationDateRow(int32_t nation, int32_t date)
{
    switch (nation) {
    case 0:
    case 1:
        return 2;
    case 5:
        return date >= 4401 ? 1 : 0;
    case 6:
    case 8:
        return 0;
    default:
        return 1;
    }
}

float WeaponDateFactor(int32_t nation, int32_t weapon, bool withoutBase)
{
    static const float kMinutes[3][5] = {
        {2.5f, 5.0f, 8.0f, 15.0f, 30.0f},
        {2.0f, 4.0f, 6.0f, 12.0f, 25.0f},
        {1.5f, 2.25f, 3.0f, 7.0f, 15.0f},
    };
    const int32_t row = NationDateRow(nation, CurrentScenarioDate());
    int32_t column = gWeaponTable.Row(weapon).delayColumn;
    column = column < 0 ? 0 : (column > 4 ? 4 : column);
    const float seconds = kMinutes[row][column] * 60.0f;
    return withoutBase ? seconds : seconds + 120.0f;
}

bool NationHasFeature(int32_t nation)
{
    if (nation == 0 || nation == 1 || nation == 6)
        return true;
    return nation == 5 && CurrentScenarioDate() >= 4401;
}

int32_t NationFigureGroup(int32_t nation)
{
    static const int32_t kGroups[9] = {1, 7, 6, 3, 2, 4, 4, 2, 4};
    return nation >= 0 && nation < 9 ? kGroups[nation] : 1;
}
