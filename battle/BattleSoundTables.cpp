#include "battle/BattleSoundTables.h"

namespace {

struct SoundCodeRow {
    int32_t code;
    int32_t group;
    float range;
};

// Codes not listed form a group of their own and carry 200 m.
constexpr SoundCodeRow kSoundCodes[] = {
    {5, 5, 150.0f},   {6, 6, 80.0f},    {7, 7, 100.0f},   {8, 8, 70.0f},    {9, 9, 65.0f},
    {13, 12, 200.0f}, {14, 14, 110.0f}, {18, 15, 200.0f}, {19, 19, 600.0f}, {27, 27, 1000.0f},
};

const SoundCodeRow* FindCode(int32_t code)
{
    for (const SoundCodeRow& row : kSoundCodes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

} // namespace

int32_t SoundKindGroup(int32_t code)
{
    const SoundCodeRow* row = FindCode(code);
    return row ? row->group : code;
}

int32_t SoundGroupPriority(int32_t group)
{
    switch (group) {
    case 1:
    case 3:
        return 0;
    case 12:
    case 15:
    case 19:
    case 26:
    case 27:
        return 2;
    default:
        return 1;
    }
}

float SoundRangeForCode(int32_t code)
{
    const SoundCodeRow* row = FindCode(code);
    return row ? row->range : 200.0f;
}
