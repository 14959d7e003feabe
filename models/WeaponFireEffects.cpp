// The weapon-fire effects a model draws at its muzzle: a mortar's blast, a gun's cloud of smoke
// and the barrel's recoil, all driven by the unit's fire timer.
#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "models/MuzzleSmoke.h"
#include "models/SphereMesh.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr uint32_t kGunKind = 2;
constexpr uint32_t kHowitzerKind = 3;
// Kind 4 is the mortar: its fire shows a short white blast thrown up at the muzzle. A flame
// weapon (kind 6) shows nothing here; its jet is drawn as its shot.
constexpr uint32_t kMortarKind = 4;

bool ThrowsSmoke(uint32_t kind)
{
    return kind == kGunKind || kind == kHowitzerKind;
}

// The fire timer's time before the barrel starts back and the time it stays home at the end.
constexpr float kRecoilRest = 1.25f;

} // namespace

void Unit::ApplyGunRecoil(float amount)
{
    if (amount == 0.0f || !gRenderer || gRenderer->pickMode != 0)
        return;
    if (kind != kInfantry && kind != kVehicle)
        return;
    int32_t weapon = kNoWeapon;
    int32_t load = 0;
    TypeWeaponAndLoad(&weapon, &load);
    float f = amount;
    if (weapon != kNoWeapon) {
        const WeaponRecord& record = gWeaponTable.Row(weapon);
        if (!ThrowsSmoke(record.kind))
            return;
        if (record.sizeFigure > 0)
            f = amount * (static_cast<float>(record.sizeFigure) * 0.02f);
    }
    const float t = secondCountdown - kRecoilRest;
    if (!(t > 0.0f))
        return;
    // Back to full recoil in the first quarter second, home again over the next second. A timer
    // longer than an ordinary shot's would take the profile below zero, throwing the barrel
    // forward: it stays home instead.
    const float p = t < 1.0f ? t : std::max((1.0f - 0.8f * t) * 5.0f, 0.0f);
    gRenderer->TranslateY(p * f);
}

void Unit::DrawFireEffect(float modelScale, float muzzleX, float muzzleY, float muzzleZ)
{
    const float timer = secondCountdown;
    if (!(timer > 0.0f) || !gRenderer || gRenderer->pickMode != 0)
        return;
    Renderer& r = *gRenderer;
    int32_t weapon = kNoWeapon;
    int32_t answeredKind = 0;
    GetWeapon(&weapon, &answeredKind, 2);
    // The kind the unit answers for the weapon in its hands, not the table's row for the number:
    // a squad with its antitank weapon up answers 1 and shows no smoke.
    const auto weaponKind = static_cast<uint32_t>(answeredKind);
    if (weaponKind == kMortarKind) {
        // The blast grows and fades as the timer runs down; a timer longer than a shot's has
        // not started it yet.
        const float a = std::min(1.02f - timer * 0.4f, 1.0f);
        if (!(a > 0.0f))
            return;
        const bool savedNearTest = r.nearTest;
        r.nearTest = true;
        r.PushMatrix();
        const float root = std::sqrt(a);
        const float q = (1.0f - root) * 0.15f;
        r.SetAlpha(q / (2.0f - q));
        const float s = modelScale * root * 0.13f;
        r.TranslateYZ(muzzleY + 0.374f * s, muzzleZ + 0.927f * s);
        const float length = modelScale * root * 5.5f;
        r.RotateX(68.0f);
        r.Scale(length, 1.3f * length, length);
        // A fresh flicker every frame, from the presentation generator: how many frames are drawn
        // is no part of the battle's course.
        const float turn = gPresentationRandom.Float(360.0f);
        const float tilt = gPresentationRandom.Float(90.0f);
        r.RotateYZ(tilt, turn);
        r.SetColor(1.0f, 1.0f, 1.0f);
        DrawSphereMesh(true);
        r.PopMatrix();
        r.nearTest = savedNearTest;
        r.SetAlpha(1.0f);
        return;
    }
    if (!ThrowsSmoke(weaponKind))
        return;
    if (!ownedObject) {
        const int32_t roundKindNow = std::max(static_cast<int32_t>(roundKind), 0);
        float pair = 0.0f;
        const int32_t row = FindWeaponRound(1, weapon, roundKindNow, &pair);
        auto* smoke = new MuzzleSmoke;
        ownedObject = smoke;
        smoke->Setup(gRoundTable.Row(row).mass, pair);
    }
    // The link may hold something else (a squad's other half): then there is no smoke to show.
    auto* smoke = dynamic_cast<MuzzleSmoke*>(ownedObject);
    if (smoke)
        smoke->Draw(gDrawnModelScale, muzzleX, muzzleY, muzzleZ, GetHeading(), x, y, GetElevation(), timer);
}
