// An infantry unit in the 3-D view: its men as up to three figures around its point, each at the
// level of detail its size on the screen asks for and with its shadow, then the weapon they set
// down or the gun they serve. Also the poses of men carried on vehicles.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "models/SoldierFigureLevels.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// The screen mode in which carried men of armoured carriers are not picked.
constexpr int32_t kPlottingScreenMode = 4;
constexpr uint32_t kNoModel = 33;
constexpr int32_t kFaceSlots = 22;
constexpr int32_t kStandInFace = 2;
// Figure units in a metre (a man of 1.75 m stands 140 tall).
constexpr float kUnitsPerMetre = 80.0f;

// Terrain on which the men cast a shadow and follow the ground one by one.
bool CastsShadow(int32_t t)
{
    return (t >= 0 && t <= 8) || (t >= 10 && t <= 12) || (t >= 19 && t <= 25) || (t >= 27 && t <= 36) ||
           (t >= 38 && t <= 40);
}

// Terrain in which the men stand a little into the ground (crops, brush, rough ground).
bool SinksIn(int32_t t)
{
    return t == 4 || (t >= 19 && t <= 25) || (t >= 30 && t <= 34);
}

double GroundAt(const Battlefield* map, float px, float py)
{
    return map ? map->GroundHeight(px, py) : 0.0;
}

struct PoseFlagsCleared {
    ~PoseFlagsCleared()
    {
        gPoseLegsHiddenA = 0;
        gPoseLegsHiddenB = 0;
        gPoseRiderWeapon = 0;
    }
};

} // namespace

int32_t SoldierFigureLevel(float projectedSize)
{
    static constexpr float kBounds[6] = {0.0095f, 0.0065f, 0.0045f, 0.0033f, 0.0025f, 0.002f};
    for (int32_t level = 0; level < 6; ++level)
        if (projectedSize > kBounds[level])
            return level;
    return 6;
}

bool SoldierShadowsShown(float projectedSize)
{
    return projectedSize > 0.0065f;
}

bool CrewedGunLowDetail(float projectedSize)
{
    return projectedSize < 0.0038f;
}

void InfantryUnit::SetPose(int32_t number, float turn, bool seated)
{
    constexpr int g = 0;
    FigurePose& p = figurePose;
    p.headTurn[g] = turn;
    const float h = seated ? 55.0f : 0.0f;
    const float k = seated ? -55.0f : 0.0f;
    if (number < 0 || number > 9)
        number = 0;
    auto legs = [&](float hip, float knee) {
        p.hipBendLeft[g] = p.hipBendRight[g] = hip;
        p.kneeBendLeft[g] = p.kneeBendRight[g] = knee;
    };
    auto arms = [&](const float(&left)[4], const float(&right)[4]) {
        p.shoulderRollLeft[g] = left[0];
        p.shoulderRaiseLeft[g] = left[1];
        p.shoulderTurnLeft[g] = left[2];
        p.elbowBendLeft[g] = left[3];
        p.shoulderRollRight[g] = right[0];
        p.shoulderRaiseRight[g] = right[1];
        p.shoulderTurnRight[g] = right[2];
        p.elbowBendRight[g] = right[3];
    };
    static constexpr float kRiderLeft[4] = {20, 9, -35, 110}, kRiderRight[4] = {15, 9, -35, 110};
    static constexpr float kHolding[4] = {20, 30, -30, 70};
    static constexpr float kBracing[4] = {20, 30, -30, 60};
    static constexpr float kRestingLeft[4] = {20, 20, -20, 20}, kRestingRight[4] = {20, 20, -20, 10};
    switch (number) {
    case 0:
    case 4:
        legs(h, k);
        arms(kRiderLeft, kRiderRight);
        p.weaponTwist[g] = 30.0f;
        p.weaponPitch[g] = 90.0f;
        p.weaponTurn[g] = 0.0f;
        if (number == 0)
            gPoseLegsHiddenA = 1;
        gPoseRiderWeapon = 1;
        break;
    case 1:
    case 5:
        legs(h, k);
        arms(kHolding, kHolding);
        break;
    case 2:
    case 6:
        legs(90.0f, -60.0f);
        arms(kBracing, kBracing);
        if (number == 2)
            gPoseLegsHiddenB = 1;
        break;
    case 7:
        legs(90.0f, -90.0f);
        arms(kBracing, kBracing);
        break;
    case 8:
        legs(90.0f, -70.0f);
        arms(kBracing, kBracing);
        break;
    default: // 3 and 9
        legs(h, k);
        arms(kRestingLeft, kRestingRight);
        break;
    }
    p.bodyDrop[g] = 0.0f;
    p.bodyShift[g] = 0.0f;
}

int16_t InfantryUnit::FigureFaceIndex(int32_t group) const
{
    // Taken from the figures' own seed, so the faces stay with the men without a draw of their own.
    const uint32_t seed = static_cast<uint32_t>(std::abs(figureSeed)) * 2654435761u;
    return static_cast<int16_t>((seed >> (5 * std::clamp(group, 0, 2) + 3)) % 14);
}

void InfantryUnit::Draw(bool po, float modelScale, float projectedSize)
{
    const PoseFlagsCleared clearFlagsOnReturn;
    Renderer& r = *gRenderer;
    const bool pick = r.pickMode != 0;
    if (IsPassenger(true) && gGameContext && gGameContext->ScreenMode() == kPlottingScreenMode && pick)
        return;

    const bool passenger = IsPassenger(false);
    const uint32_t kind0 = InfantryFigureKind(0);
    const bool crewedGun = kind0 == 9 || kind0 == 10;
    gDeferredWeapon = 0;
    if (modelScale == 0.0f)
        modelScale = 1.0f;

    if (!(carrier && FacesRearWhenCarried())) {
        const bool fine = gDrawOnBattlefield && SoldierShadowsShown(projectedSize);
        const int32_t visible = GetVisibleStatus(false);
        const Battlefield* map = Battlefield::Current();

        // The men stand where their weapon's table puts them.
        bool placed = false;
        float modelSize = 1.0f;
        const uint32_t model = GetWeaponModelId(&modelSize);
        if (visible >= 4 && model != kNoModel) {
            // The table keeps the men's place in metres; the figure frame counts figure units.
            const InfantryDrawRecord* place = gInfantryDrawTable.Find(model);
            const float tx = place ? place->x * kUnitsPerMetre : 0.0f,
                        ty = place ? place->y * kUnitsPerMetre : 0.0f,
                        tz = place ? place->z * kUnitsPerMetre : 0.0f;
            r.PushMatrix();
            const float z =
                kind0 == 10 && (orderType == 2 || orderType == 3) ? (72.0f + tz) * modelSize - 72.0f : 0.0f;
            if (!carrier)
                r.RotateZ(facing - 90.0f);
            r.Translate(modelSize * tx, modelSize * ty, z);
            placed = true;
        }

        // The look: the unit's own once identified (or on a vehicle), else its force's generic one.
        int32_t period = periodIndex;
        int32_t variant = 0;
        if (visible >= 4 || !gDrawOnBattlefield) {
            gFigureGenericLook = 0;
            int32_t level = 0;
            if (IsHeadquarters(&level))
                variant = level == 1 ? 2 : 3;
            else
                variant = Type().category != 0 ? 0 : 1;
        } else {
            gFigureGenericLook = 1;
            const ForceRecord* force = gForceTable.Find(forceIndex);
            period = force ? static_cast<int32_t>(force->period) : 0;
        }
        int32_t headgear = 0, legwear = 0;
        if (const UnitPeriodRecord* look = gUnitPeriodTable.Find(period)) {
            const int32_t date = CurrentScenarioDate();
            int32_t k = 0;
            while (k < 2 && look->Date(k) != 0 && date > look->Date(k))
                ++k;
            headgear = look->Headgear(4 * k + variant);
            legwear = look->Legwear(4 * k + variant);
        }
        gFigureHeadgear = headgear;
        gFigureLegwear = legwear;
        gFigureOnSkis = active && onSkis ? 1 : 0;

        // Lift, shadow drop and shadows.
        bool shadows = false;
        float shadowAlpha = 0.0f, lift = 0.0f, drop = 0.0f;
        if (fine) {
            const int32_t terrain = GetTerrainType();
            if (CastsShadow(terrain)) {
                shadows = true;
                const int32_t weather = gBattle ? gBattle->weatherCode : 0;
                const float base = weather == 0                                   ? 0.2f
                                   : weather == 1 || weather == 2 || weather == 6 ? 0.1f
                                                                                  : 0.05f;
                shadowAlpha = base * 1.35f;
                if (SinksIn(terrain) && map)
                    lift = drop = 0.5f * map->CameraScaleAt(x, y);
            }
            if ((terrain >= 5 && terrain <= 8) || IsHiding())
                lift += 10.0f;
        }

        const bool third = gGameContext && gGameContext->Option(kOptionThirdSquadMember) != 0;
        int32_t n = GetFigureGroupCount();
        if (n >= 3 && !third)
            n = 2;
        n = std::min(n, kFigures);
        const int32_t level = SoldierFigureLevel(projectedSize);
        const float elevation = GetElevation();
        for (int32_t g = n - 1; g >= 0; --g) {
            if (gDrawOnBattlefield) {
                int32_t face = FigureFaceIndex(g);
                if (face <= 1 && visible < 4)
                    face += 3;
                gFigureTextureIndex = face >= 0 && face < kFaceSlots ? face : kStandInFace;
            }
            r.PushMatrix();
            float manX = x, manY = y;
            if (n > 1) {
                static constexpr float kThree[3] = {0.0f, 120.0f, -120.0f};
                static constexpr float kTwo[3] = {90.0f, -90.0f, 0.0f};
                const float a = third ? kThree[g] : kTwo[g];
                float dx = 0.0f, dy = 0.0f;
                if (passenger) {
                    dx = 0.384f * std::cos((a - 150.0f) * kDegrees);
                    dy = 0.384f * std::sin((a - 150.0f) * kDegrees);
                } else {
                    dx = 1.2f * std::cos((a + figureAngle) * kDegrees) + figureOffset[g][0];
                    dy = 1.2f * std::sin((a + figureAngle) * kDegrees) + figureOffset[g][1];
                    manX += dx;
                    manY += dy;
                }
                r.TranslateXY(dx / modelScale, dy / modelScale);
                if (shadows)
                    r.TranslateZ(static_cast<float>(GroundAt(map, manX, manY) - elevation) / modelScale);
                const float s = figureHeightScale[g];
                r.Scale(s, s, s);
            }
            if (modelScale > 0.0f && !placed && !passenger)
                r.RotateZ(facing - 90.0f);

            r.PushMatrix();
            if (lift != 0.0f)
                r.TranslateZ(lift);
            switch (level) {
            case 0:
                DrawSoldierFigures(g, po);
                break;
            case 1:
                DrawSoldierFigureLevel1(g, po);
                break;
            case 2:
                DrawSoldierFigureLevel2(g, po);
                break;
            case 3:
                DrawSoldierFigureLevel3(g, po);
                break;
            case 4:
                DrawSoldierFigureLevel4(g, po);
                break;
            case 5:
                DrawSoldierFigureLevel5(g, po);
                break;
            default:
                DrawSoldierFigureLevel6(g, po);
                break;
            }
            r.PopMatrix();

            if (shadows) {
                PictureResource* shadow = map ? map->ShadowTexture() : nullptr;
                if (shadow)
                    r.SetTexture(shadow);
                else
                    r.SetColor(0.0f, 0.0f, 0.0f);
                r.TranslateY(figurePose.bodyShift[g]);
                const float m = std::max(
                    std::fabs(figurePose.bodyLean[g]),
                    0.27f * (std::fabs(figurePose.hipBendLeft[g]) + std::fabs(figurePose.hipBendRight[g])));
                r.ScaleX(1.0f - 0.0015f * m);
                r.ScaleY(1.16f + 0.0232f * m);
                r.SetAlpha(shadowAlpha);
                const double base = GroundAt(map, manX, manY) - drop;
                const float c = 0.6f * std::cos((facing - 45.0f) * kDegrees);
                const float s = 0.6f * std::sin((facing - 45.0f) * kDegrees);
                const float offsets[4][2] = {{c, s}, {s, -c}, {-c, -s}, {-s, c}};
                float h[4];
                for (int i = 0; i < 4; ++i)
                    h[i] =
                        static_cast<float>(GroundAt(map, manX + offsets[i][0], manY + offsets[i][1]) - base) /
                        modelScale;
                r.DrawTexturedQuad(25.0f, 25.0f, h[0], 1.0f, 1.0f, 25.0f, -25.0f, h[1], 1.0f, 0.0f, -25.0f,
                                   -25.0f, h[2], 0.0f, 0.0f, -25.0f, 25.0f, h[3], 0.0f, 1.0f);
                r.SetAlpha(1.0f);
            }
            r.PopMatrix();
        }
        if (placed)
            r.PopMatrix();
    }

    if (crewedGun) {
        gModelLowDetail = CrewedGunLowDetail(projectedSize) ? 1 : 0;
        DrawCrewedWeapon();
    } else if (gDeferredWeapon == 1 || gDeferredWeapon == 2) {
        DrawCarriedWeapon(false, gDeferredWeapon);
    } else if (gDeferredWeapon == 3 || gDeferredWeapon == 4) {
        DrawSupportWeapon(false, gDeferredWeapon, po);
    }
}
