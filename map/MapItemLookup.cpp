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
    SideByte ownedSide;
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
    const SideNumber localSide(gGameContext ? gGameContext->LocalSide() : 0);
    Probe probe{x, y, gMapItemLookupOwnSide, SideByteOf(localSide)};
    auto* mark = static_cast<GroundMark*>(list->FindFirst(MarkCoversPoint, &probe));
    if (mark) {
        if (Battlefield* map = Battlefield::Current())
            map->SetLastItemFlag(mark->discoverable);
    }
    return mark;
}
