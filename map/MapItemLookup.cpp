#include "map/MapItemLookup.h"

#include <cmath>

#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"

uint8_t gMapItemLookupOwnSide = 0;

namespace {

struct Probe {
    float x;
    float y;
    uint8_t ownSideOnly;
    uint8_t ownedSide;
};

bool MarkCoversPoint(RootObject* item, void* context)
{
    const auto* mark = static_cast<const GroundMark*>(item);
    const auto* probe = static_cast<const Probe*>(context);
    if (std::fabs(mark->x - probe->x) > mark->radius || std::fabs(mark->y - probe->y) > mark->radius)
        return false;
    if (probe->ownSideOnly && mark->discoverable && !mark->revealed && mark->ownerSide != probe->ownedSide)
        return false;
    return true;
}

} // namespace

GroundMark* FindMapItemNear(PointerList* list, float x, float y)
{
    if (!list || list->Count() == 0)
        return nullptr;
    // A unit's side byte is the complement of the player's side index.
    const int32_t localSide = gGameContext ? gGameContext->LocalSide() : 0;
    Probe probe{x, y, gMapItemLookupOwnSide, static_cast<uint8_t>(localSide == 0 ? 1 : 0)};
    auto* mark = static_cast<GroundMark*>(list->FindFirst(MarkCoversPoint, &probe));
    if (mark) {
        if (Battlefield* map = Battlefield::Current())
            map->SetLastItemFlag(mark->discoverable);
    }
    return mark;
}
