// What a soldier figure carries: the weapon in its right hand, the weapons the men set down on the
// ground beside them, and the pack of a flame-thrower man.
#include <algorithm>
#include <array>
#include <cmath>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "models/SoldierFigureLevels.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/NationRules.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// A type whose men only show a weapon when a carried man's pose hands them one.
constexpr int32_t kRiderOnlyType = 910;
constexpr uint32_t kScopedWeapon = 188;
constexpr uint32_t kNoWeaponNumber = 221;
constexpr int32_t kFlameKind = 6;
// Figure units in a metre (a man of 1.75 m stands 140 tall).
constexpr float kUnitsPerMetre = 80.0f;

Renderer& R()
{
    return *gRenderer;
}

// A hexagonal tube's half along z: 8 vertices, 6 triangles; its ends at z0 and z1.
using HalfTube = std::array<float, 24>;
HalfTube MakeHalfTube(float radius, float z0, float z1, float startDegrees)
{
    HalfTube t{};
    for (int i = 0; i < 4; ++i) {
        const float a = (startDegrees + 60.0f * static_cast<float>(i)) * kDegrees;
        const float cx = radius * std::cos(a), cy = radius * std::sin(a);
        float* top = &t[6 * i];
        top[0] = cx;
        top[1] = cy;
        top[2] = z0;
        top[3] = cx;
        top[4] = cy;
        top[5] = z1;
    }
    return t;
}

// A tube's end: a 3-triangle fan over five corners of the hexagon at height z.
using EndCap = std::array<float, 15>;
EndCap MakeEndCap(float radius, float z)
{
    EndCap c{};
    for (int i = 0; i < 5; ++i) {
        const float a = 60.0f * static_cast<float>(i) * kDegrees;
        c[3 * i] = radius * std::cos(a);
        c[3 * i + 1] = radius * std::sin(a);
        c[3 * i + 2] = z;
    }
    return c;
}

// A fan of six triangles about a point (the carried man's weapon, a pack's end), 8 vertices.
using Fan6 = std::array<float, 24>;
Fan6 MakeFan6(float radius, float z, float stretch)
{
    Fan6 f{};
    f[2] = z;
    for (int i = 0; i < 7; ++i) {
        const float a = 60.0f * static_cast<float>(i) * kDegrees;
        f[3 * (i + 1)] = radius * std::cos(a);
        f[3 * (i + 1) + 1] = stretch * radius * std::sin(a);
        f[3 * (i + 1) + 2] = z;
    }
    return f;
}

void TexturedQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3, float v0 = 0.01f, float v1 = 0.99f)
{
    R().DrawTexturedQuad(x0, y0, z0, 0.01f, v0, x1, y1, z1, 0.01f, v1, x2, y2, z2, 0.99f, v1, x3, y3, z3,
                         0.99f, v0);
}

// A flat quad in the plane z, x0 to x1 along a weapon's length and y0 to y1 across it, with the
// picture's columns along the length and its rows across, as a long arm's sides have them;
// reversed runs the corners the other way round, to face the other way.
void LengthwiseQuad(float x0, float x1, float y0, float y1, float z, bool reversed)
{
    if (reversed)
        R().DrawTexturedQuad(x0, y1, z, 0.01f, 0.99f, x1, y1, z, 0.99f, 0.99f, x1, y0, z, 0.99f, 0.01f, x0,
                             y0, z, 0.01f, 0.01f);
    else
        R().DrawTexturedQuad(x0, y0, z, 0.01f, 0.01f, x1, y0, z, 0.99f, 0.01f, x1, y1, z, 0.99f, 0.99f, x0,
                             y1, z, 0.01f, 0.99f);
}

// The battle's light on the untextured weapons: a grey by the light condition.
float LightLevel()
{
    const int32_t light = gBattle ? gBattle->lightCondition : 1;
    return light == 1 ? 1.0f : light == 3 ? 0.45f : 0.75f;
}

PictureResource* ArmTexture(const SmallArmRecord* arm, int i)
{
    const Battlefield* map = Battlefield::Current();
    return arm && map ? map->WeaponTexture(arm->Texture(i)) : nullptr;
}

void TurnToWeaponAngles(const FigurePose& p, int g)
{
    R().RotateZX(p.weaponTurn[g], p.weaponPitch[g]);
    R().RotateZ(p.weaponTwist[g]);
}

// A long arm of length L and depth D along z down from the muzzle at 27.9: its sides in the first
// texture, the stock and grip in the second, a sight in the third when asked.
void DrawLongArm(const SmallArmRecord* arm, float length, float depth, bool sight)
{
    Renderer& r = R();
    const float lo = -0.577f * depth, hi = 0.423f * depth;
    const float top = 27.9f, bottom = 27.9f - length;
    r.SetTexture(ArmTexture(arm, 0));
    TexturedQuad(0.7f, lo, top, 0.7f, hi, top, 0.7f, hi, bottom, 0.7f, lo, bottom);
    // The far side mirrors the near one: its corners run the other way round so that it faces out,
    // and each takes the picture's place of its twin, so both sides show the muzzle at the muzzle.
    r.DrawTexturedQuad(-0.7f, lo, bottom, 0.99f, 0.01f, -0.7f, hi, bottom, 0.99f, 0.99f, -0.7f, hi, top,
                       0.01f, 0.99f, -0.7f, lo, top, 0.01f, 0.01f);
    r.backFaceCulling = false;
    r.SetTexture(ArmTexture(arm, 1));
    const float grip = 0.2f * lo + 0.8f * hi;
    const float stockEnd = 0.35f * bottom + 18.135f;
    const float side = 0.7f * 0.97f;
    TexturedQuad(side, lo, stockEnd, side, grip, stockEnd, side, grip, bottom, side, lo, bottom, 0.3f, 0.99f);
    TexturedQuad(-side, lo, stockEnd, -side, grip, stockEnd, -side, grip, bottom, -side, lo, bottom, 0.3f,
                 0.99f);
    r.backFaceCulling = true;
    if (sight) {
        r.SetTexture(ArmTexture(arm, 2));
        const float z0 = top - 0.3f * length, z1 = top - 0.55f * length;
        TexturedQuad(-1.5f, hi + 2.0f, z0, 1.5f, hi + 2.0f, z0, 1.5f, hi + 2.0f, z1, -1.5f, hi + 2.0f, z1);
    }
}

struct LongArmSize {
    float length, depth;
};

LongArmSize LongArmSizeOf(uint32_t smallArm)
{
    switch (smallArm) {
    case 2:
        return {87.2f, 14.6f};
    case 4:
        return {97.0f, 14.6f};
    case 5:
        return {96.2f, 13.4f};
    case 6:
        return {97.5f, 14.6f};
    case 7:
        return {93.7f, 14.6f};
    default:
        return {80.3f, 12.2f};
    }
}

struct CarriedItemSize {
    float a, b, f;
};

CarriedItemSize CarriedItemSizeOf(uint32_t smallArm)
{
    switch (smallArm) {
    case 19:
    case 20:
    case 21:
        return {99.0f, 27.5f, 0.2f};
    case 22:
        return {90.5f, 37.3f, 0.45f};
    case 23:
        return {92.9f, 24.5f, 0.15f};
    case 24:
        return {96.0f, 34.0f, 0.3f};
    case 25:
    case 26:
        return {96.0f, 36.0f, 0.15f};
    case 27:
    case 28:
    case 29:
        return {96.0f, 21.5f, 0.3f};
    case 32:
        return {97.0f, 25.0f, 0.15f};
    default:
        return {87.0f, 18.5f, 0.3f};
    }
}

} // namespace

void GetLongArmSize(uint32_t smallArm, float* length, float* depth)
{
    const LongArmSize s = LongArmSizeOf(smallArm);
    *length = s.length;
    *depth = s.depth;
}

void InfantryUnit::DrawHeldWeapon(int32_t poseGroup, bool po, int32_t detailStep, int32_t group)
{
    // The right arm's two levels go on every path.
    struct PopArm {
        ~PopArm()
        {
            R().PopMatrix();
            R().PopMatrix();
        }
    } popArm;
    if (!active || (typeIndex == kRiderOnlyType && !gPoseRiderWeapon) || IsCaptured() || WasFreed())
        return;
    Renderer& r = R();
    gHeldWeaponPart = detailStep;
    const int32_t g = std::clamp(poseGroup, 0, kFigures - 1);
    const int32_t fg = std::clamp(group, 0, kFigures - 1);
    const uint32_t kind = gPoseRiderWeapon ? 11 : InfantryFigureKind(fg);
    const uint32_t smallArmNumber = memberSmallArms[fg];
    const SmallArmRecord* arm = gSmallArmTable.Find(smallArmNumber);
    switch (kind) {
    case 0: {
        // Men not yet identified carry their nation's standard arm.
        uint32_t number = smallArmNumber;
        if (GetVisibleStatus(false) < 4 && Type().figureKind[fg] != 0)
            number = static_cast<uint32_t>(NationFigureGroup(GetNationCode()));
        const SmallArmRecord* shown = gSmallArmTable.Find(number);
        r.Translate(-0.5f, 4.9f, -24.0f);
        TurnToWeaponAngles(figurePose, g);
        r.SetColor(0.15f, 0.05f, 0.0f);
        const LongArmSize size = LongArmSizeOf(number);
        DrawLongArm(shown, size.length, size.depth, Type().weapon == kScopedWeapon);
        break;
    }
    case 1:
    case 2:
        r.Translate(-0.5f, 4.9f, -24.0f);
        r.SetColor(0.0f, 0.08f, 0.08f);
        TurnToWeaponAngles(figurePose, g);
        if (kind == 1)
            r.TranslateZ(-1.6f);
        DrawLongArm(arm, kind == 1 ? 84.0f : 76.0f, 13.0f, false);
        break;
    case 3:
    case 4:
        if (orderType == 5 || orderType == 7)
            gDeferredWeapon = kind == 3 ? 4 : 3;
        else
            DrawSupportWeapon(true, kind == 3 ? 4 : 3, po);
        break;
    case 5: {
        static const HalfTube kLauncher[2] = {MakeHalfTube(4.0f, 20.0f, -52.0f, 0.0f),
                                              MakeHalfTube(4.0f, 20.0f, -52.0f, 180.0f)};
        static const EndCap kEnds[2] = {MakeEndCap(4.0f, 20.0f), MakeEndCap(4.0f, -52.0f)};
        r.Translate(-0.5f, 4.9f, -24.0f);
        TurnToWeaponAngles(figurePose, g);
        const float light = LightLevel();
        r.SetColor(0.2f * light, 0.22f * light, 0.16f * light);
        r.Scale(1.467f, 1.467f, 1.19f);
        r.TranslateZ(15.0f);
        // One strip of ten triangles round the tube: two halves of five and a seam.
        r.DrawStrip(po, 6, kLauncher[0].data());
        r.DrawStrip(po, 4, kLauncher[1].data());
        r.SetColor(0.0f, 0.0f, 0.0f);
        r.DrawFan(po, 3, kEnds[0].data());
        r.DrawFan(po, 3, kEnds[1].data());
        if (GetNationCode() == 0) {
            // The shield with its window, a 13 by 18 frame.
            r.RotateZ(-30.0f);
            r.SetColor(0.18f * light, 0.2f * light, 0.14f * light);
            const float z = -29.0f;
            r.DrawQuad(-9.0f, -6.0f, z, 4.0f, -6.0f, z, 4.0f, 0.9f, z, -9.0f, 0.9f, z);
            r.DrawQuad(-9.0f, 5.5f, z, 4.0f, 5.5f, z, 4.0f, 12.0f, z, -9.0f, 12.0f, z);
            r.DrawQuad(-9.0f, 0.9f, z, -4.9f, 0.9f, z, -4.9f, 5.5f, z, -9.0f, 5.5f, z);
            r.DrawQuad(-2.1f, 0.9f, z, 4.0f, 0.9f, z, 4.0f, 5.5f, z, -2.1f, 5.5f, z);
        }
        break;
    }
    case 6:
    case 7: {
        const int32_t item = kind == 6 ? 1 : 2;
        if (orderType == 0 || orderType == 1 || orderType == 6 || orderType == 10 || orderType == 11)
            DrawCarriedWeapon(true, item);
        else
            gDeferredWeapon = item;
        break;
    }
    case 8: {
        static const HalfTube kTube[2] = {MakeHalfTube(3.5f, 30.0f, -60.0f, 0.0f),
                                          MakeHalfTube(3.5f, 30.0f, -60.0f, 180.0f)};
        static const EndCap kEnds[2] = {MakeEndCap(3.5f, 30.0f), MakeEndCap(3.5f, -60.0f)};
        r.Translate(-0.5f, 4.9f, -24.0f);
        r.SetColor(0.0f, 0.08f, 0.08f);
        TurnToWeaponAngles(figurePose, g);
        r.DrawStrip(po, 6, kTube[0].data());
        r.DrawStrip(po, 6, kTube[1].data());
        r.DrawFan(po, 3, kEnds[0].data());
        r.DrawFan(po, 3, kEnds[1].data());
        break;
    }
    case 11: {
        static const Fan6 kRiderArm[2] = {MakeFan6(2.0f, 10.0f, 3.0f), MakeFan6(2.0f, -40.0f, 3.0f)};
        r.Translate(-4.2f, 4.5f, -24.0f);
        TurnToWeaponAngles(figurePose, g);
        r.SetColor(0.0f, 0.05f, 0.05f);
        r.Scale(1.4f, 1.2f, 1.6f);
        r.TranslateXY(-4.0f, -1.0f);
        r.DrawFan(po, 6, kRiderArm[0].data());
        r.DrawFan(po, 6, kRiderArm[1].data());
        break;
    }
    case 12:
    case 13:
        r.Translate(-0.5f, -2.5f, -20.0f);
        r.SetTexture(ArmTexture(arm, 0));
        TexturedQuad(0.0f, -6.0f, 8.0f, 0.0f, 6.0f, 8.0f, 0.0f, 6.0f, -8.0f, 0.0f, -6.0f, -8.0f);
        break;
    default: // 9 and 10 serve a gun; others hold nothing
        break;
    }
}

void InfantryUnit::DrawCylinderPack(bool po)
{
    const uint32_t weapon = Type().weapon;
    if (weapon == kNoWeaponNumber)
        return;
    const WeaponRecord* record = gWeaponTable.Find(weapon);
    if (!record || record->kind != kFlameKind || GetVisibleStatus(false) < 3)
        return;
    static const HalfTube kTank[2] = {MakeHalfTube(6.0f, 78.0f, 108.0f, 0.0f),
                                      MakeHalfTube(6.0f, 78.0f, 108.0f, 180.0f)};
    static const Fan6 kCaps[2] = {MakeFan6(6.0f, 78.0f, 1.0f), MakeFan6(6.0f, 108.0f, 1.0f)};
    Renderer& r = R();
    r.backFaceCulling = false;
    r.PushMatrix();
    r.TranslateY(-16.0f);
    r.SetColor(0.1f, 0.21f, 0.16f);
    r.DrawStrip(po, 6, kTank[0].data());
    r.DrawStrip(po, 6, kTank[1].data());
    r.SetColor(0.08f, 0.16f, 0.13f);
    // The frame and straps that hold the tanks on the back.
    r.DrawQuad(-8.0f, 6.0f, 80.0f, 8.0f, 6.0f, 80.0f, 8.0f, 6.0f, 106.0f, -8.0f, 6.0f, 106.0f);
    r.DrawQuad(-9.0f, 5.0f, 100.0f, 9.0f, 5.0f, 100.0f, 9.0f, 7.0f, 103.0f, -9.0f, 7.0f, 103.0f);
    r.DrawQuad(-9.0f, 5.0f, 84.0f, 9.0f, 5.0f, 84.0f, 9.0f, 7.0f, 87.0f, -9.0f, 7.0f, 87.0f);
    r.SetColor(0.16f, 0.24f, 0.19f);
    r.DrawFan(po, 4, kCaps[0].data());
    r.DrawFan(po, 4, kCaps[1].data());
    r.PopMatrix();
    r.backFaceCulling = true;
}

void InfantryUnit::DrawSupportWeapon(bool onFigure, int32_t weaponKind, bool po)
{
    Renderer& r = R();
    r.PushMatrix();
    const uint32_t number = memberSmallArms[0];
    const SmallArmRecord* found = gSmallArmTable.Find(number);
    const SmallArmRecord& arm = found ? *found : gSmallArmTable.Row(gSmallArmTable.Count() - 1);
    if (!onFigure) {
        if (!IsPassenger(false))
            r.RotateZ(facing - 90.0f);
        if (weaponKind == 4)
            r.Translate(0.0f, 25.2f, 39.5f);
        else
            r.Translate(0.0f, 29.8f, 25.2f);
        r.RotateX(90.0f);
    } else {
        r.Translate(-0.5f, 4.9f, weaponKind == 4 ? -24.0f : -29.0f);
        TurnToWeaponAngles(figurePose, 0);
    }
    if (gHeldWeaponPart < 3) {
        if (weaponKind == 4) {
            switch (number) {
            case 33:
                DrawTubeWeapon(arm, 87.2f, -3.1f, -50.0f, -20.0f, -68.0f, po, 0.6f);
                break;
            case 34:
                DrawTubeWeapon(arm, 84.0f, 9.0f, -50.0f, -20.0f, -68.0f, po, 0.67f);
                break;
            case 36:
                DrawTubeWeapon(arm, 86.9f, -2.5f, -50.0f, -20.0f, -68.0f, po, 0.4f);
                break;
            case 60:
                DrawTubeWeapon(arm, 88.1f, 6.1f, -50.0f, -20.0f, -68.0f, po, 0.8f);
                break;
            case 49: {
                static const HalfTube kBarrel[3] = {MakeHalfTube(2.5f, 30.0f, -40.0f, 0.0f),
                                                    MakeHalfTube(2.5f, 30.0f, -40.0f, 180.0f),
                                                    MakeHalfTube(4.5f, -10.0f, -40.0f, 0.0f)};
                r.SetColor(0.2f, 0.2f, 0.16f);
                for (const HalfTube& t : kBarrel)
                    r.DrawStrip(po, 6, t.data());
                r.SetTexture(ArmTexture(&arm, 0));
                TexturedQuad(2.0f, -6.0f, -10.0f, 2.0f, 6.0f, -10.0f, 2.0f, 6.0f, -55.0f, 2.0f, -6.0f,
                             -55.0f);
                r.SetTexture(ArmTexture(&arm, 1));
                TexturedQuad(-2.0f, -6.0f, -55.0f, -2.0f, 6.0f, -55.0f, -2.0f, 6.0f, -10.0f, -2.0f, -6.0f,
                             -10.0f);
                break;
            }
            default: {
                // A machine gun: barrel jacket, receiver and the legs of its bipod.
                static const HalfTube kGun[5] = {
                    MakeHalfTube(2.4f, 36.0f, -20.0f, 0.0f),  MakeHalfTube(2.4f, 36.0f, -20.0f, 180.0f),
                    MakeHalfTube(3.4f, -20.0f, -45.0f, 0.0f), MakeHalfTube(3.4f, -20.0f, -45.0f, 180.0f),
                    MakeHalfTube(0.8f, 30.0f, 10.0f, 90.0f),
                };
                r.SetColor(0.18f, 0.18f, 0.16f);
                r.PushMatrix();
                for (const HalfTube& t : kGun)
                    r.DrawStrip(po, 6, t.data());
                r.PopMatrix();
                const float depth = number == 38 ? -18.0f : -17.0f;
                r.SetTexture(ArmTexture(&arm, 0));
                TexturedQuad(1.2f, depth, -20.0f, 1.2f, 3.0f, -20.0f, 1.2f, 3.0f, -60.0f, 1.2f, depth,
                             -60.0f);
                r.SetTexture(ArmTexture(&arm, 1));
                TexturedQuad(-1.2f, depth, -60.0f, -1.2f, 3.0f, -60.0f, -1.2f, 3.0f, -20.0f, -1.2f, depth,
                             -20.0f);
                break;
            }
            }
        } else {
            const bool long35 = number == 35;
            DrawTubeWeaponLong(arm, long35 ? 101.2f : 87.0f, 8.0f, -31.0f, -10.5f, -70.0f, po,
                               long35 ? 0.75f : 0.6f);
        }
    }
    r.PopMatrix();
}

namespace {

// A tube weapon's three strips with their far ends at p3 and p4, which every caller passes alike.
void DrawTubeStrips(const HalfTube (&strips)[3], bool po)
{
    for (const HalfTube& t : strips)
        R().DrawStrip(po, 6, t.data());
}

void DrawTubeQuads(const SmallArmRecord& arm, float length, float p2, float p5, float endScale)
{
    Renderer& r = R();
    r.SetTexture(ArmTexture(&arm, 0));
    TexturedQuad(1.8f, -4.0f, p2, 1.8f, 4.0f, p2, 1.8f, 4.0f, p2 - length, 1.8f, -4.0f, p2 - length);
    // The far side runs its corners the other way round to face out, each with the picture's place
    // of its twin on the near side, so the picture reads from the same end on both sides.
    r.DrawTexturedQuad(-1.8f, -4.0f, p2 - length, 0.99f, 0.01f, -1.8f, 4.0f, p2 - length, 0.99f, 0.99f, -1.8f,
                       4.0f, p2, 0.01f, 0.99f, -1.8f, -4.0f, p2, 0.01f, 0.01f);
    r.backFaceCulling = false;
    r.SetTexture(ArmTexture(&arm, 1));
    const float h = 14.0f * endScale;
    TexturedQuad(-h, -h, p5, h, -h, p5, h, h, p5, -h, h, p5);
    r.backFaceCulling = true;
}

} // namespace

void InfantryUnit::DrawTubeWeapon(const SmallArmRecord& arm, float length, float p2, float, float, float p5,
                                  bool po, float endScale)
{
    static const HalfTube kStrips[3] = {MakeHalfTube(3.0f, 10.0f, -50.0f, 0.0f),
                                        MakeHalfTube(3.0f, 10.0f, -50.0f, 180.0f),
                                        MakeHalfTube(1.0f, -20.0f, -50.0f, 90.0f)};
    Renderer& r = R();
    r.SetColor(0.22f, 0.22f, 0.15f);
    r.TranslateY(5.0f);
    DrawTubeStrips(kStrips, po);
    r.TranslateZ(-8.0f);
    DrawTubeQuads(arm, length, p2, p5, endScale);
}

void InfantryUnit::DrawTubeWeaponLong(const SmallArmRecord& arm, float length, float p2, float, float,
                                      float p5, bool po, float endScale)
{
    static const HalfTube kStrips[3] = {MakeHalfTube(4.4f, 20.0f, -31.0f, 0.0f),
                                        MakeHalfTube(4.4f, 20.0f, -31.0f, 180.0f),
                                        MakeHalfTube(1.2f, -10.5f, -31.0f, 90.0f)};
    Renderer& r = R();
    r.SetColor(0.22f, 0.22f, 0.15f);
    r.TranslateY(15.0f);
    DrawTubeStrips(kStrips, po);
    r.TranslateZ(-8.0f);
    DrawTubeQuads(arm, length, p2, p5, endScale);
}

void InfantryUnit::DrawCarriedWeapon(bool onFigure, int32_t item)
{
    Renderer& r = R();
    const SmallArmRecord* arm = gSmallArmTable.Find(memberSmallArms[0]);
    PictureResource* first = nullptr;
    PictureResource* second = nullptr;
    float a = 0.0f, b = 0.0f, f = 1.0f;
    if (item == 2) {
        first = ArmTexture(arm, 0);
        second = ArmTexture(arm, 1);
        const CarriedItemSize size = CarriedItemSizeOf(memberSmallArms[0]);
        a = size.a;
        b = size.b;
        f = size.f;
    } else {
        first = modelPictureSlots[0];
        second = modelPictureSlots[1];
        const WeaponRecord* weapon = gWeaponTable.Find(Type().weapon);
        const WeaponGroupRecord* group = weapon ? gWeaponGroupTable.Find(weapon->group) : nullptr;
        // The group's sizes are metres; the figure's frame counts 80 units to the metre.
        a = group ? group->length * kUnitsPerMetre : 0.0f;
        b = group ? group->height * kUnitsPerMetre : 0.0f;
    }
    r.PushMatrix();
    if (onFigure) {
        TurnToWeaponAngles(figurePose, 0);
        r.Translate(-5.0f, -15.0f, 20.0f);
        r.RotateX(180.0f);
    } else {
        if (!IsPassenger(false))
            r.RotateZ(facing - 90.0f);
        r.Translate(0.0f, 50.0f, item == 1 ? b - 7.0f : b - 8.5f);
        r.RotateX(-90.0f);
    }
    r.SetColor(0.3f, 0.3f, 0.25f);
    r.SetTexture(first);
    const float half = 0.5f * a;
    LengthwiseQuad(-half, half, 0.0f, b, 0.5f, false);
    LengthwiseQuad(-half, half, 0.0f, b, -0.5f, true);
    r.backFaceCulling = false;
    r.SetTexture(second);
    if (item == 2) {
        const float s = f * 0.97f;
        LengthwiseQuad(-half * s, half * s, 0.0f, b * s, 0.0f, false);
    }
    r.backFaceCulling = true;
    r.PopMatrix();
}
