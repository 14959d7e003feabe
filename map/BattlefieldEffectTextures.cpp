// The textures the replay's effects draw with: shell streaks, debris, fragments, flames, the
// blast puffs' smoke frames, the muzzle flash and puff, and the smoke of a smoke patch.
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

constexpr uint32_t kPictureKind = 2;
constexpr uint32_t kFirstStreak = 5300;
constexpr uint32_t kFirstDebris = 5310;
constexpr uint32_t kFirstFragment = 5320;
constexpr uint32_t kFirstFlame = 5330;
constexpr uint32_t kFirstSmokeFrame = 5340;
constexpr uint32_t kMuzzleFlash = 5360;
constexpr uint32_t kMuzzlePuff = 5361;
constexpr uint32_t kSmokePatch = 5362;
constexpr uint32_t kFirstSmokeColumn = 5370;
constexpr uint32_t kFirstFlameFrame = 5380;

PictureResource* LoadOrNull(uint32_t number)
{
    return NewLoadedPicture(kPictureKind, number);
}

template <int N> void LoadRow(PictureResource* (&row)[N], uint32_t first)
{
    for (int i = 0; i < N; ++i)
        row[i] = LoadOrNull(first + static_cast<uint32_t>(i));
}

template <int N> void FreeRow(PictureResource* (&row)[N])
{
    for (PictureResource*& picture : row)
        DeleteAndNull(picture);
}

template <int N> void UseSlot(PictureResource* const (&row)[N], int32_t k)
{
    if (gRenderer)
        gRenderer->SetTexture(k >= 0 && k < N ? row[k] : nullptr);
}

} // namespace

void Battlefield::LoadEffectTextures()
{
    FreeEffectTextures();
    LoadRow(streakTextures_, kFirstStreak);
    LoadRow(debrisTextures_, kFirstDebris);
    LoadRow(fragmentTextures_, kFirstFragment);
    LoadRow(flameTextures_, kFirstFlame);
    LoadRow(smokeFrames_, kFirstSmokeFrame);
    muzzleFlash_ = LoadOrNull(kMuzzleFlash);
    muzzlePuff_ = LoadOrNull(kMuzzlePuff);
    // A smoke screen's column is the smoke that lies on the ground.
    smokeColumns_[0] = LoadOrNull(kSmokePatch);
    for (int32_t type = 1; type < kSmokeColumnTypes; ++type)
        smokeColumns_[type] = LoadOrNull(kFirstSmokeColumn + static_cast<uint32_t>(type));
    LoadRow(flameFrames_, kFirstFlameFrame);
    currentFlame_ = flameFrames_[0];
}

void Battlefield::FreeEffectTextures()
{
    FreeRow(streakTextures_);
    FreeRow(debrisTextures_);
    FreeRow(fragmentTextures_);
    FreeRow(flameTextures_);
    FreeRow(smokeFrames_);
    DeleteAndNull(muzzleFlash_);
    DeleteAndNull(muzzlePuff_);
    FreeRow(smokeColumns_);
    FreeRow(flameFrames_);
    currentFlame_ = nullptr;
}

void Battlefield::UseTextureVariantA(int32_t k)
{
    UseSlot(streakTextures_, k);
}

void Battlefield::UseRandomTextureVariant()
{
    UseSlot(flameTextures_, gPresentationRandom.Int(kFlameSlots));
}

void Battlefield::BindEffectTexture(int32_t k)
{
    UseSlot(debrisTextures_, k);
}

void Battlefield::UseTextureVariantB(int32_t k)
{
    UseSlot(fragmentTextures_, k);
}

void Battlefield::SelectSmokeTexture()
{
    if (gRenderer)
        gRenderer->SetTexture(smokeColumns_[0]);
}
