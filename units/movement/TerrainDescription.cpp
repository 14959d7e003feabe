#include "units/movement/TerrainDescription.h"

#include "framework/PString.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"

namespace {

struct Description {
    int32_t textId;
    int32_t icon;
};

Description DescribeType(int32_t type, bool upperFloor)
{
    switch (type) {
    case 0:
        return {5500, 0};
    case 1:
        return {5501, 0};
    case 2:
        return {5502, 7};
    case 3:
        return {5503, 7};
    case 4:
        return {5504, 4};
    case 5:
    case 6:
    case 7: {
        const Battlefield* map = Battlefield::Current();
        return {map && map->Entrenched() ? 5601 : 5602, 23};
    }
    case 8:
        return {5607, 23};
    case 9:
        return {5509, 1};
    case 10:
    case 11:
    case 12:
        return {5600, 19};
    case 13:
    case 14:
        return {5603, 20};
    case 15:
        return {5515, 2};
    case 17:
        return {5517, 3};
    case 19:
        return {5519, 4};
    case 20:
    case 30:
        return {5500 + type, 24};
    case 21:
    case 31:
        return {5500 + type, 25};
    case 22:
    case 32:
        return {5500 + type, 26};
    case 23:
    case 33:
        return {5500 + type, 5};
    case 24:
    case 34:
        return {5500 + type, 6};
    case 25:
    case 35:
        return {5500 + type, 7};
    case 26:
        return {5526, 8};
    case 27:
    case 28:
        return {5500 + type, 9};
    case 29:
        return {5529, 7};
    case 36:
        return {5536, 10};
    case 37:
        return {5537, 11};
    case 38:
    case 39:
        return {5500 + type, 12};
    case 40:
        return {5540, 13};
    case 41:
        return {5541, 14};
    case 42:
    case 43:
        return {5500 + type, 15};
    case 44:
        return {5544, 16};
    case 45:
        return {5545, 17};
    case 46:
    case 47:
        return {5500 + type, 18};
    case 48:
        return upperFloor ? Description{5606, 21} : Description{5545, 17};
    case 49:
        return upperFloor ? Description{5606, 21} : Description{5547, 18};
    case 50:
        return {5547, 18};
    case 51:
    case 52:
    case 53:
    case 54:
    case 56:
    case 57:
    case 58:
        return {5604, 22};
    case 60:
    case 61:
        return {5605, 22};
    default:
        // No words for it: the id stands in the icon too, which callers read as none.
        return {5500 + type, 5500 + type};
    }
}

} // namespace

void TerrainDescriptionText(PString& text, int32_t type, float x, float y, bool upperFloor, int32_t* icon)
{
    const Description d = DescribeType(type, upperFloor);
    text.AppendResource(d.textId);
    if (type >= 45 && type <= 58) {
        const Battlefield* map = Battlefield::Current();
        const MapStructure* structure = map ? map->FindStructureAt(x, y) : nullptr;
        if (structure && structure->Ratio() > 0.4f) {
            text.AppendChar('*');
            if (structure->Ratio() > 0.7f)
                text.AppendChar('*');
        }
    }
    if (icon)
        *icon = d.icon;
}
