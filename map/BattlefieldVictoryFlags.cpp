// The victory flags: a square pole with a cloth turned to the eye, or the cloth alone lying flat
// when the view looks straight down.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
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
// The cloth's upper edge on the upright pole, and the height it lies at when drawn flat.
constexpr float kClothTop = 7.35f;
constexpr float kFlatClothLift = 3.6f;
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

} // namespace

int32_t Battlefield::FlagClothIndex(const ObjectiveFlag& flag)
{
    const int32_t viewer = gGame ? gGame->ViewingSide() : 0;
    const int32_t setting = gBattle ? gBattle->sideCode : 2;
    const bool known = setting == viewer || setting == 2 || (gBattle && gBattle->IsOver());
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
    if (!gBattle || (gGame && !gGame->Option(kViewVictoryFlags)))
        return;
    gBattle->ObjectiveFlags().ForEach(DrawVictoryFlagCallback, this);
}

float Battlefield::VictoryFlagTop(const ObjectiveFlag& flag) const
{
    const auto ground = static_cast<float>(GroundHeight(flag.x, flag.y));
    if (flag.sizeClass != 0 && flag.sizeClass != 1)
        return ground;
    const int32_t level = std::clamp(ViewLevel(gGame ? gGame->ViewingSide() : 0), 0, 8);
    float scale = flag.sizeClass == 1 ? kLargeScale : 1.0f;
    if (kLevelSize[level] > 1.0f)
        scale *= kLevelSize[level];
    // Upright: the cloth's upper edge tops the pole. Flat: the cloth lies at its lift.
    const float reach = level < 5 ? std::max(kPoleTop, kClothTop) : kFlatClothLift;
    return ground + RoofLift(TerrainAt(flag.x, flag.y)) + reach * scale;
}

void Battlefield::DrawPlacedObject(const ObjectiveFlag& flag)
{
    if ((flag.sizeClass != 0 && flag.sizeClass != 1) || !gRenderer)
        return;
    const float bxf = flag.x * kBlockScale, byf = flag.y * kBlockScale;
    if (!(bxf >= 0.0f && byf >= 0.0f && bxf < 1.0e6f && byf < 1.0e6f))
        return;
    const auto bx = static_cast<int32_t>(bxf), by = static_cast<int32_t>(byf);
    if (!blockVisibility_.InBounds(bx, by) || blockVisibility_.At<uint8_t>(bx, by) == 0)
        return;
    Renderer& r = *gRenderer;
    const int32_t level = ViewLevel(gGame ? gGame->ViewingSide() : 0);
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
        r.Translate(-3.8f, 0.0f, -5.45f);
    }
    // A cloth without a picture is left out rather than drawn in whatever texture was current.
    const int32_t cloth = FlagClothIndex(flag);
    LoadUnitPictures(cloth);
    if (PictureResource* picture = FlagPicture(cloth)) {
        r.SetTexture(picture);
        r.DrawTexturedQuad(0.09f, 0.0f, kClothTop, 0.012f, 0.988f, 7.69f, 0.0f, kClothTop, 0.988f, 0.988f,
                           7.69f, 0.0f, 3.55f, 0.988f, 0.012f, 0.09f, 0.0f, 3.55f, 0.012f, 0.012f);
    }
    r.PopMatrix();
}
