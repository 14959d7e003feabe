#include "units/CycleRules.h"

#include <algorithm>

#include "framework/Random.h"
#include "units/GameDataTables.h"

int32_t FindOrderTypeIndex(int32_t orderCode)
{
    const int32_t count = std::min<int32_t>(kOrderTypeCount, gOrderTypeTable.Count());
    for (int32_t i = 0; i < count; ++i)
        if (static_cast<int32_t>(gOrderTypeTable.Row(i).orderCode) == orderCode)
            return i;
    return kFallbackOrderType;
}

int32_t PathOrderType(int32_t orderType, bool vehicle)
{
    constexpr int32_t kPlainMove = 4;
    constexpr int32_t kFastMove = 8;
    return vehicle && orderType == kPlainMove ? kFastMove : orderType;
}

int32_t CyclePhaseCode(int32_t index, int32_t length, int32_t offset)
{
    if (length < 1)
        return 1;
    int32_t p = (index + offset) % length;
    if (p < 0)
        p += length;
    if (p == 0)
        return 3;
    if (p == 1 && length >= 3)
        return 0;
    if (p == length - 1 && length >= 5)
        return 2;
    return 1;
}

int32_t RollSmallCount(int32_t limit, int32_t bonus)
{
    int32_t n = 3;
    if (bonus != 0 && RandomInt(3) == 0)
        n = 3 + bonus;
    const int32_t a = std::min(RandomInt(n), 2);
    if (limit > RandomInt(5))
        return a;
    const int32_t b = std::min(RandomInt(n), 2);
    return std::min(a, b);
}
