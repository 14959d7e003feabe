// The pictures the soldiers are drawn with that the battlefield keeps for every unit: faces, the
// placeholder gun's soldier texture, the shadow and the small arms.
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

constexpr uint32_t kPictureKind = 2;
constexpr uint32_t kFirstFace = 5100;
constexpr int32_t kFacePictures = 14;
constexpr uint32_t kSoldierPicture = 9000;
constexpr uint32_t kShadowPicture = 5150;
constexpr uint32_t kFirstWeaponPicture = 5200;

PictureResource* LoadOrNull(uint32_t number)
{
    return NewLoadedPicture(kPictureKind, number);
}

void Free(PictureResource*& picture)
{
    delete picture;
    picture = nullptr;
}

} // namespace

void Battlefield::LoadSoldierTextures()
{
    FreeSoldierTextures();
    for (int32_t i = 0; i < kFacePictures; ++i)
        faceTextures[i] = LoadOrNull(kFirstFace + static_cast<uint32_t>(i));
    soldierTexture_ = LoadOrNull(kSoldierPicture);
    shadowTexture_ = LoadOrNull(kShadowPicture);
    for (int32_t i = 0; i < kWeaponTextureSlots; ++i)
        weaponTextures_[i] = LoadOrNull(kFirstWeaponPicture + static_cast<uint32_t>(i));
}

void Battlefield::FreeSoldierTextures()
{
    for (PictureResource*& face : faceTextures)
        Free(face);
    Free(soldierTexture_);
    Free(shadowTexture_);
    for (PictureResource*& weapon : weaponTextures_)
        Free(weapon);
}

void Battlefield::BindSoldierTexture()
{
    if (gRenderer)
        gRenderer->SetTexture(soldierTexture_);
}

PictureResource* Battlefield::FaceTexture(int32_t slot) const
{
    // Slots without a picture show face 2 rather than leave the headgear's texture on the face.
    constexpr int32_t kStandIn = 2;
    if (slot < 0 || slot >= kFaceSlots || !faceTextures[slot])
        slot = kStandIn;
    return faceTextures[slot];
}

PictureResource* Battlefield::WeaponTexture(uint32_t number) const
{
    return number < static_cast<uint32_t>(kWeaponTextureSlots) ? weaponTextures_[number] : nullptr;
}
