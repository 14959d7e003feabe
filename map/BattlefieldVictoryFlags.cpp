// The victory flags: a square pole with a cloth turned to the eye, or the cloth alone lying flat
// when the view looks straight down.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"
#include "units/Geometry.h"

namespace {

constexpr float kBlockScale = 0.0125f;
constexpr float kLargeScale = 1.75f;
constexpr float kLevelSize[9] = {1.0f, 1.0f, 1.25f, 1.6f, 1.8f, 1.8f, 2.8f, 3.7f, 4.6f};
constexpr int32_t kNeutralCloth = 9;
constexpr int32_t kHiddenCloth = 10;

// The pole: ten corners alternating top and bottom round the four faces, and the cap.
constexpr float kPoleHalf = 0.09f;
constexpr float kPoleTop = 7.5f;
// The cloth on the upright pole: from its near edge at the pole out to its far edge, between its
// lower and upper edges. Drawn flat it lies at the lift, shifted back along and across.
constexpr float kClothNear = 0.09f;
constexpr float kClothFar = 7.69f;
constexpr float kClothBottom = 3.55f;
constexpr float kClothTop = 7.35f;
constexpr float kFlatClothLift = 3.6f;
constexpr float kFlatShiftX = 3.8f;
constexpr float kFlatShiftZ = 5.45f;
constexpr float kPoleStrip[10][3] = {
    {kPoleHalf, -kPoleHalf, kPoleTop}, {kPoleHalf, -kPoleHalf, 0.0f},     {-kPoleHalf, -kPoleHalf, kPoleTop},
    {-kPoleHalf, -kPoleHalf, 0.0f},    {-kPoleHalf, kPoleHalf, kPoleTop}, {-kPoleHalf, kPoleHalf, 0.0f},
    {kPoleHalf, kPoleHalf, kPoleTop},  {kPoleHalf, kPoleHalf, 0.0f},      {kPoleHalf, -kPoleHalf, kPoleTop},
    {kPoleHalf, -kPoleHalf, 0.0f},
};
constexpr float kPoleStripUV[10][2] = {
    {0.012f, 0.988f}, {0.012f, 0.012f}, {0.25f, 0.988f}, {0.25f, 0.012f},  {0.5f, 0.988f},
    {0.5f, 0.012f},   {0.75f, 0.988f},  {0.75f, 0.012f}, {0.988f, 0.988f}, {0.988f, 0.012f},
};

// The structure types a flag stands on top of, and how high it is raised there.
float RoofLift(int32_t type)
{
    switch (type) {
    case 46:
    case 48:
    case 49:
    case 50:
        return 9.0f;
    case 45:
    case 47:
        return 3.0f;
    default:
        return 0.0f;
    }
}

// Where a flag of a drawn size stands: its foot (raised onto a roof), the size it is drawn at for
// its kind and the view level, and whether it stands upright or lies flat.
struct FlagPlacement {
    float foot, scale;
    bool upright;
};

FlagPlacement PlaceFlag(const Battlefield& map, const ObjectiveFlag& flag)
{
    const int32_t level = std::clamp(map.ViewLevel(Battlefield::ViewedSide()), 0, 8);
    float scale = flag.sizeClass == 1 ? kLargeScale : 1.0f;
    if (kLevelSize[level] > 1.0f)
        scale *= kLevelSize[level];
    const auto ground = static_cast<float>(map.GroundHeight(flag.x, flag.y));
    return {ground + RoofLift(map.TerrainAt(flag.x, flag.y)), scale, level < 5};
}

} // namespace

int32_t Battlefield::FlagClothIndex(const ObjectiveFlag& flag)
{
    // The side setting is a side number, 2 (both) until a battle sets it.
    const SideNumber viewer(gGameContext ? gGameContext->ViewingSide() : 0);
    const bool known = !gBattle || gBattle->sideCode == 2 || gBattle->Attacks(viewer) || gBattle->IsOver();
    const bool first = flag.sideBound != 0, second = flag.fullValue != 0, neutral = flag.contested != 0;
    if (known && first && (!second || !neutral))
        return second ? flag.holder : kHiddenCloth;
    return neutral ? kNeutralCloth : flag.holder;
}

namespace {

void DrawVictoryFlagCallback(RootObject* item, void* context)
{
    static_cast<Battlefield*>(context)->DrawPlacedObject(*static_cast<ObjectiveFlag*>(item));
}

} // namespace

void Battlefield::DrawVictoryFlags()
{
    if (!gBattle || (gGameContext && !gGameContext->Option(kViewVictoryFlags)))
        return;
    gBattle->ObjectiveFlags().ForEach(DrawVictoryFlagCallback, this);
}

float Battlefield::VictoryFlagTop(const ObjectiveFlag& flag) const
{
    if (flag.sizeClass != 0 && flag.sizeClass != 1)
        return static_cast<float>(GroundHeight(flag.x, flag.y));
    const FlagPlacement place = PlaceFlag(*this, flag);
    // Upright: the cloth's upper edge tops the pole. Flat: the cloth lies at its lift.
    const float reach = place.upright ? std::max(kPoleTop, kClothTop) : kFlatClothLift;
    return place.foot + reach * place.scale;
}

bool Battlefield::VictoryFlagBox(const ObjectiveFlag& flag, BoundingBox* box) const
{
    if (flag.sizeClass != 0 && flag.sizeClass != 1)
        return false;
    const FlagPlacement place = PlaceFlag(*this, flag);
    const float s = place.scale;
    if (place.upright) {
        // The cloth turns round the pole to face the eye: at any heading it stays within its
        // far edge of the pole, and under the pole's top.
        const float reach = std::max(kClothFar, kPoleHalf) * s;
        box->Set(flag.x, flag.y, place.foot, 2.0f * reach, 2.0f * reach, std::max(kPoleTop, kClothTop) * s);
    } else {
        // The cloth alone, lying flat at its lift with its length along x.
        const float mid = 0.5f * (kClothNear + kClothFar) - kFlatShiftX;
        box->Set(flag.x + mid * s, flag.y, place.foot + kFlatClothLift * s, (kClothFar - kClothNear) * s,
                 (kClothTop - kClothBottom) * s, 0.0f);
    }
    return true;
}

void Battlefield::DrawPlacedObject(const ObjectiveFlag& flag)
{
    if ((flag.sizeClass != 0 && flag.sizeClass != 1) || !gRenderer)
        return;
    const float bxf = flag.x * kBlockScale, byf = flag.y * kBlockScale;
    // A flag off the map is not drawn, even just below its low edges where truncation would fold
    // it into the first block (the terrain lookups answer such points as off the map too).
    if (!(bxf >= 0.0f && byf >= 0.0f && bxf < 1.0e6f && byf < 1.0e6f))
        return;
    const auto bx = static_cast<int32_t>(bxf), by = static_cast<int32_t>(byf);
    if (!blockVisibility_.InBounds(bx, by))
        return;
    // A large flag's cloth reaches well past its block's box: a flag whose block is out of view
    // is still drawn when its own box is in view.
    BoundingBox box;
    if (blockVisibility_.At<uint8_t>(bx, by) == 0 && !(VictoryFlagBox(flag, &box) && box.IsVisible()))
        return;
    Renderer& r = *gRenderer;
    const int32_t level = ViewLevel(Battlefield::ViewedSide());
    r.PushMatrix();
    r.Translate(flag.x, flag.y, static_cast<float>(GroundHeight(flag.x, flag.y)));
    const int32_t type = TerrainAt(flag.x, flag.y);
    if (type >= 45 && type <= 50)
        r.TranslateZ(RoofLift(type));
    if (flag.sizeClass == 1)
        r.Scale(kLargeScale, kLargeScale, kLargeScale);
    const float size = kLevelSize[level < 0 ? 0 : (level > 8 ? 8 : level)];
    if (size > 1.0f)
        r.Scale(size, size, size);
    if (level < 5) {
        const float heading = HeadingDegrees(eyeX_ - flag.x, eyeY_ - flag.y);
        // Wood brown shows only when the pole's picture is missing: the texture gives the colour.
        r.SetColor(0.55f, 0.45f, 0.3f);
        r.SetTexture(flagPoleTextures_[flag.sideBound != 0 ? 0 : 1]);
        r.DrawTexturedStrip(true, 8, &kPoleStrip[0][0], &kPoleStripUV[0][0]);
        r.DrawTexturedQuad(-kPoleHalf, kPoleHalf, kPoleTop, 0.3f, 0.0f, kPoleHalf, kPoleHalf, kPoleTop, 0.7f,
                           0.0f, kPoleHalf, -kPoleHalf, kPoleTop, 0.7f, 1.0f, -kPoleHalf, -kPoleHalf,
                           kPoleTop, 0.3f, 1.0f);
        r.RotateZ(heading + 90.0f);
    } else {
        r.TranslateZ(kFlatClothLift);
        r.RotateX(-90.0f);
        r.Translate(-kFlatShiftX, 0.0f, -kFlatShiftZ);
    }
    // A cloth without a picture is left out rather than drawn in whatever texture was current.
    const int32_t cloth = FlagClothIndex(flag);
    LoadUnitPictures(cloth);
    if (PictureResource* picture = FlagPicture(cloth)) {
        r.SetTexture(picture);
        r.DrawTexturedQuad(kClothNear, 0.0f, kClothTop, 0.012f, 0.988f, kClothFar, 0.0f, kClothTop, 0.988f,
                           0.988f, kClothFar, 0.0f, kClothBottom, 0.988f, 0.012f, kClothNear, 0.0f,
                           kClothBottom, 0.012f, 0.012f);
    }
    r.PopMatrix();
}
