// The weapon a crew serves: the two guns with models of their own, the sized model of mortars and
// light pieces, and the placeholder of a gun not yet made out.
#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "models/CrewedGunModels.h"
#include "models/FigureDrawState.h"
#include "models/SoldierPieceDrawing.h"
#include "models/geometry/CrewedGuns.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

using namespace geometry;

namespace {

constexpr uint32_t kNoModel = 33;
constexpr int32_t kMortarKind = 4;
constexpr int32_t kAntitankRifleKind = 9;
// The model units of the guns' own tables in a figure unit.
constexpr float kGunModelScale = 2222.222f;

Renderer& R()
{
    return *gRenderer;
}

// Whether the box around the model is in view; its partly-outside answer goes to the primitives.
bool Culled(float sizeX, float sizeY, float height, bool* partlyOutside)
{
    BoundingBox box;
    box.Set(0.0f, 0.0f, 0.0f, sizeX, sizeY, height);
    return !box.IsVisible(partlyOutside);
}

// The runs of one phase, each with its texture slot made current when the slot changes; a slot
// without a picture draws in a plain grey rather than in whatever texture came before.
void DrawGunRuns(const MeshModel& m, Phase phase, bool po, int from, int to, int* currentSlot)
{
    int index = 0;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& run = m.runs[i];
        if (run.phase != phase)
            continue;
        const int k = index++;
        if (k < from || k >= to)
            continue;
        if (run.fullDetailOnly && gModelLowDetail)
            continue;
        if (run.slot != *currentSlot) {
            *currentSlot = run.slot;
            if (PictureResource* texture = ModelTexture(run.slot))
                R().SetTexture(texture);
            else
                R().SetColor(0.35f, 0.36f, 0.3f);
        }
        soldier::DrawRuns(m, po, i, i + 1);
    }
}

int CountPhase(const MeshModel& m, Phase phase)
{
    int n = 0;
    for (int i = 0; i < m.runCount; ++i)
        n += m.runs[i].phase == phase ? 1 : 0;
    return n;
}

void DrawGunModel(const MeshModel& m, int fireAfter, bool po)
{
    Renderer& r = R();
    r.backFaceCulling = false;
    int slot = -2;
    DrawGunRuns(m, Phase::Fixed, po, 0, m.runCount, &slot);
    r.PushMatrix();
    r.Translate(m.pivot[0], m.pivot[1], m.pivot[2]);
    r.RotateX(gGunElevation);
    r.Translate(-m.pivot[0], -m.pivot[1], -m.pivot[2]);
    DrawGunRuns(m, Phase::Elevating, po, 0, fireAfter, &slot);
    if (gDrawnGunUnit) {
        gDrawnGunUnit->DrawFireEffect(1.0f, m.muzzle[0], m.muzzle[1], m.muzzle[2]);
        gDrawnGunUnit->ApplyGunRecoil(-0.012f);
    }
    DrawGunRuns(m, Phase::Elevating, po, fireAfter, CountPhase(m, Phase::Elevating), &slot);
    r.PopMatrix();
    r.backFaceCulling = true;
}

} // namespace

void DrawGunModel1(bool partlyOutside)
{
    DrawGunModel(gGunModel1, kGunModel1FireAfter, partlyOutside);
}

void DrawGunModel2(bool partlyOutside)
{
    DrawGunModel(gGunModel2, kGunModel2FireAfter, partlyOutside);
}

int32_t SizedWeaponClass(int32_t visibleStatus, int32_t scenarioDate, float sizeValue)
{
    if (visibleStatus <= 3)
        return scenarioDate <= 4306 ? 0 : 2;
    if (sizeValue < 55.0f)
        return 0;
    if (sizeValue < 70.0f)
        return 1;
    if (sizeValue < 90.0f)
        return 2;
    return 3;
}

void InfantryUnit::DrawCrewedWeapon()
{
    Renderer& r = R();
    r.PushMatrix();
    if (!IsPassenger(false))
        r.RotateZ(facing - 90.0f);
    const bool pick = r.pickMode != 0;
    const bool keptNearTest = r.nearTest;
    if (!pick)
        r.nearTest = true;
    const WeaponRecord* weapon = gWeaponTable.Find(Type().weapon);
    if (weapon && (weapon->kind == kMortarKind || weapon->kind == kAntitankRifleKind))
        DrawSizedWeaponModel(weapon->calibre, weapon->kind == kAntitankRifleKind);
    else
        DrawGunModel();
    if (!pick)
        r.nearTest = keptNearTest;
    r.PopMatrix();
}

void InfantryUnit::DrawGunModel()
{
    Renderer& r = R();
    float modelSize = 1.0f;
    const uint32_t model = GetWeaponModelId(&modelSize);
    if (GetVisibleStatus(false) <= 3 || model == kNoModel) {
        DrawGenericGun(2.6f, this);
        return;
    }
    const float s = modelSize * kGunModelScale;
    r.Scale(s, s, s);
    bool po = true;
    if (Culled(0.2f, 0.5f, 0.2f, &po))
        return;
    gTurretAngle = facing;
    // The barrel stands as the crew laid it, as a vehicle's gun does; a gun out of action drops
    // its barrel.
    gGunElevation = active ? barrelElevation : -10.0f;
    gDrawnGunUnit = this;
    gModelTextures = modelPictureSlots;
    r.backFaceCulling = false;
    if (model == 4)
        DrawGunModel1(po);
    else
        DrawGunModel2(po);
    r.backFaceCulling = true;
}

void InfantryUnit::DrawGenericGun(float size, Unit* unit)
{
    Renderer& r = R();
    r.TranslateY(115.0f);
    r.Scale(size * 1.25f, size * 1.25f, size * 1.25f);
    r.TranslateY(-25.0f);
    bool po = true;
    if (Culled(70.0f, 130.0f, 30.0f, &po))
        return;
    if (unit)
        unit->DrawFireEffect(300.0f, 0.0f, 65.0f, 21.5f);
    Battlefield* map = Battlefield::Current();
    const MeshModel& m = gGenericGun;
    auto runs = [&](int from, int to) { soldier::DrawRuns(m, po, from, to); };
    auto wheelFaces = [&] {
        if (map)
            map->BindSoldierTexture();
        runs(8, 10);
    };
    r.SetColor(0.2f, 0.2f, 0.2f);
    runs(0, 3);
    r.SetColor(0.12f, 0.14f, 0.09f);
    runs(3, 7);
    r.SetColor(0.11f, 0.11f, 0.11f);
    runs(7, 8);
    wheelFaces();
    // The other half, mirrored across the gun's axis.
    r.MirrorAxes(true, false, false);
    r.cullingSense = false;
    r.SetColor(0.12f, 0.14f, 0.09f);
    runs(3, 4);
    r.SetColor(0.11f, 0.11f, 0.11f);
    runs(7, 8);
    wheelFaces();
    r.cullingSense = true;
    if (unit)
        unit->ApplyGunRecoil(-9.0f);
    r.RotateX(-13.0f);
    r.SetColor(0.14f, 0.17f, 0.12f);
    runs(10, 11);
    r.SetColor(0.0f, 0.0f, 0.0f);
    runs(11, 13);
}

void InfantryUnit::DrawSizedWeaponModel(float sizeValue, bool kind9)
{
    Renderer& r = R();
    static constexpr float kClassScale[4] = {0.5f, 0.564f, 0.9f, 1.1f};
    const float scale =
        kClassScale[SizedWeaponClass(GetVisibleStatus(false), CurrentScenarioDate(), sizeValue)];
    if (kind9) {
        r.TranslateZ(10.0f);
        r.RotateX(-30.0f);
    }
    r.Scale(scale, scale, scale);
    r.TranslateY(15.0f);
    bool po = true;
    if (Culled(50.0f, 90.0f, 100.0f, &po))
        return;
    DrawFireEffect(340.0f, 0.0f, 61.0f, 90.0f);
    const MeshModel& m = gSizedWeapon;
    // The battle keeps no colour of its light, only its light condition: the tube takes the same
    // grey by daylight, reduced light and night as the held weapons do.
    const float light = gBattle ? (gBattle->lightCondition == 1   ? 1.0f
                                   : gBattle->lightCondition == 3 ? 0.45f
                                                                  : 0.75f)
                                : 1.0f;
    r.SetColor(0.14f * light, 0.14f * light, 0.14f * light);
    soldier::DrawRuns(m, po, 0, 3);
    r.SetColor(0.0f, 0.0f, 0.0f);
    soldier::DrawRuns(m, po, 3, 4);
    r.SetColor(0.3f, 0.3f, 0.28f);
    r.SetTexture(modelPictureSlots[0]);
    soldier::DrawRuns(m, po, 4, 5);
    if (!kind9) {
        r.SetTexture(modelPictureSlots[1]);
        r.DrawTexturedQuad(-9.6f, -15.3f, 0.2f, 0.0f, 0.0f, 16.5f, -15.3f, 0.2f, 1.0f, 0.0f, 16.5f, 22.2f,
                           1.0f, 1.0f, 1.0f, -9.6f, 22.2f, 1.0f, 0.0f, 1.0f);
    }
}
