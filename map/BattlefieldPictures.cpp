// The unit pictures that the battle view draws units and their flags with.
#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"

namespace {
// Resource numbers of the first unit picture and the first flag cloth.
constexpr int32_t kUnitPictureBase = 400;
constexpr int32_t kFlagPictureBase = 440;

bool IsSlot(int32_t number)
{
    return number >= 0 && number < Battlefield::kUnitPictureSlots;
}
} // namespace

bool Battlefield::LoadUnitPictures(int32_t number)
{
    if (!IsSlot(number) || !gApplication)
        return false;
    if (!unitPictures_[number])
        unitPictures_[number] = gApplication->NewPictureVariant1(kUnitPictureBase + number);
    if (!flagPictures_[number])
        flagPictures_[number] = gApplication->NewPictureVariant1(kFlagPictureBase + number);
    return true;
}

PictureResource* Battlefield::UnitPicture(int32_t number) const
{
    return IsSlot(number) ? unitPictures_[number] : nullptr;
}

PictureResource* Battlefield::FlagPicture(int32_t number) const
{
    return IsSlot(number) ? flagPictures_[number] : nullptr;
}

void Battlefield::FreeUnitPictures()
{
    for (int32_t i = 0; i < kUnitPictureSlots; ++i) {
        DeleteAndNull(unitPictures_[i]);
        DeleteAndNull(flagPictures_[i]);
    }
}
