// A vehicle in the 3-D view: its look by how well the viewer knows it, the distant shapes or the
// model with its crew in the hatches, and the smoke column of a burning vehicle.
#include "models/VehicleDrawing.h"

#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "models/VehicleModels.h"
#include "render/Renderer.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/weapons/WeaponRounds.h"

namespace {

constexpr float kDistantViewSize = 2.0f;
constexpr float kFullDetailViewSize = 5.0f;
constexpr float kCrewFigureScale = 0.00045f;
constexpr float kLoweredInHatch = -0.013f;
constexpr uint32_t kLowRestingGunFlag = 0x200000;
constexpr int32_t kModelSlots = 17;
// Faces 0 to 13 have pictures; the later slots of the map's face table stay empty.
constexpr uint32_t kPicturedFaces = 14;
constexpr int32_t kRecordPositions = 2;
constexpr float kSmokeAlpha = 0.9f;
constexpr float kSmokeReach = 80.0f;

// The set handed to the models as gModelTextures: slot 0 the track picture, 1 to 16 the parts.
PictureResource* gTextureSlots[kModelSlots] = {};

bool TurnsWithTurret(int32_t kind)
{
    return kind == 0 || kind == 1 || kind == 4 || kind == 5 || kind == 8;
}

bool LoweredKind(int32_t kind)
{
    return kind == 4 || kind == 5 || kind == 9;
}

} // namespace

int32_t VehicleTextureVariant(int32_t textureSet)
{
    return 3 - std::clamp(textureSet, 0, 3);
}

VehicleDrawChoice ChooseVehicleDrawing(VehicleUnit& v)
{
    VehicleDrawChoice c;
    const int32_t s = v.GetVisibleStatus(false);
    if (s == 5) {
        c.drawnType = v.typeIndex;
        c.textureSet = 3;
    } else if (s == 4) {
        c.drawnType = static_cast<int32_t>(v.believedType[0]);
        c.textureSet = 2;
    } else if (s == 3) {
        c.drawnType = static_cast<int32_t>(v.believedType[1]);
        c.textureSet = 1;
    } else {
        c.drawnType = static_cast<int32_t>(v.believedType[2]);
        c.textureSet = 0;
    }
    if (v.GetVisibleStatus(false) >= 2) {
        c.turretAngle = v.turretAngle;
        if (v.active) {
            c.gunElevation = v.barrelElevation;
        } else {
            // A knocked-out vehicle keeps the pose it was given when it was made.
            c.gunElevation = v.randomOffsets[0];
            if (v.Type().flags & kLowRestingGunFlag)
                c.gunElevation /= 3.0f;
            // A crew that bailed out leaves the vehicle eliminated: its turret sits askew.
            if (v.bailedOut)
                c.turretTilt = v.randomOffsets[1];
        }
    }
    return c;
}

float CrewPoseAngle(int32_t t)
{
    if (t < 4000)
        return -35.0f;
    if (t < 5000)
        return static_cast<float>(t - 4000) * 0.07f - 35.0f;
    if (t < 9000)
        return 35.0f;
    return static_cast<float>(t - 9000) * -0.07f + 35.0f;
}

int32_t PlanCrewFigures(VehicleUnit& v, int32_t s, const VehiclePartRecord& record, CrewFigure out[2])
{
    // A record holds two positions; a larger count in it still means those two.
    const int32_t positions = std::min<int32_t>(record.crewPositions, kRecordPositions);
    const int32_t count = std::min(v.GetRemainingMen(), positions);
    const bool hidden = s >= 3 ? v.buttonedUp != 0 : true;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t kind = record.PositionKind(i);
        if (hidden && kind < 4)
            continue;
        CrewFigure& f = out[n++];
        f.position = i;
        f.kind = kind;
        const float pivotX = record.Position(6 * i + 4), pivotY = record.Position(6 * i + 5);
        f.turns = TurnsWithTurret(kind) && (v.HasTurret() || pivotX != 0.0f || pivotY != 0.0f);
        f.lowered = hidden && LoweredKind(kind);
        f.poseAngle = CrewPoseAngle(v.animationPhases[i]);
    }
    return n;
}

int32_t VehicleUnit::ModelType()
{
    return WeaponVariantForDate(static_cast<int32_t>(Type().modelCode));
}

void VehicleUnit::DrawCrewFigures(int32_t visibleStatus, int32_t drawnType, bool partlyOutside,
                                  float figureViewSize)
{
    const VehicleTypeRecord* type = gVehicleTypeTable.Find(drawnType);
    const VehiclePartRecord* record =
        type ? gVehiclePartTable.Find(WeaponVariantForDate(static_cast<int32_t>(type->modelCode))) : nullptr;
    Battlefield* map = Battlefield::Current();
    if (!record || !map || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    CrewFigure figures[2];
    const int32_t n = PlanCrewFigures(*this, visibleStatus, *record, figures);
    for (int32_t k = 0; k < n; ++k) {
        const CrewFigure& f = figures[k];
        const float* p = record->position + 6 * f.position;
        const bool pushed = f.turns || f.lowered;
        if (pushed)
            r.PushMatrix();
        if (f.turns) {
            r.TranslateXY(p[4], p[5]);
            r.RotateZ(gTurretAngle);
            r.TranslateXY(-p[4], -p[5]);
        }
        if (f.lowered)
            r.TranslateZ(kLoweredInHatch);
        gFigureTextureIndex = CrewFace(f.position);
        map->DrawTemplateSoldier(f.kind, periodIndex, p[0], p[1], p[2], p[3], f.poseAngle, partlyOutside,
                                 figureViewSize, f.lowered);
        if (pushed)
            r.PopMatrix();
    }
}

int16_t VehicleUnit::CrewFace(int32_t position) const
{
    // Each man keeps his face for the battle: it follows from the vehicle's roster number and his
    // place in it, without a draw of its own, and is always one with a picture.
    const uint32_t man =
        static_cast<uint32_t>(rosterNumber) * 8u + static_cast<uint32_t>(std::clamp(position, 0, 7));
    return static_cast<int16_t>(((man + 1u) * 2654435761u >> 16) % kPicturedFaces);
}

void VehicleUnit::Draw(bool partlyOutside, float, float viewSize)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    gModelFootprint[0] = kNoFootprint;
    const int32_t s = GetVisibleStatus(false);
    const VehicleDrawChoice c = ChooseVehicleDrawing(*this);
    gTurretAngle = c.turretAngle;
    gGunElevation = c.gunElevation;
    gTurretTilt = c.turretTilt;
    gDrawnVehicle = this;
    const int32_t variant = VehicleTextureVariant(c.textureSet);
    gTextureSlots[0] = seasonTextures[variant].get();
    for (int32_t i = 1; i < kModelSlots; ++i)
        gTextureSlots[i] = partTextures[variant][i - 1].get();
    gModelTextures = gTextureSlots;
    gTrackScroll0 = trackPhases[0];
    gTrackScroll1 = trackPhases[1];

    bool distant = false;
    if (viewSize < kDistantViewSize && c.textureSet > 0) {
        r.backFaceCulling = false;
        const VehicleNameRecord* name = gVehicleNameTable.Find(static_cast<int32_t>(GetApparentFamily()));
        const int32_t shape = name ? name->shapeClass : -1;
        if (shape == 0)
            DrawGenericTurretVehicle(partlyOutside);
        else if (shape == 1)
            DrawGenericHullVehicle(partlyOutside);
        distant = shape == 0 || shape == 1;
        r.backFaceCulling = true;
    }
    if (!distant) {
        gModelLowDetail = viewSize < kFullDetailViewSize ? 1 : 0;
        if (active)
            DrawCrewFigures(s, c.drawnType, partlyOutside, viewSize * kCrewFigureScale);
        r.backFaceCulling = false;
        const VehicleTypeRecord* drawn = gVehicleTypeTable.Find(c.drawnType);
        const uint32_t code = drawn ? drawn->modelCode : Type().modelCode;
        VehicleModelRoutineFor(WeaponVariantForDate(static_cast<int32_t>(code)))(partlyOutside);
        r.backFaceCulling = true;
    }
    DrawSmokeColumn();
}

void VehicleUnit::DrawSmokeColumn()
{
    Battlefield* map = Battlefield::Current();
    if (!smoking || !map || map->IsMarkerEnabled() || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    const float root = std::sqrt(std::max(Type().size, 0.0f));
    const float halfWidth = 0.04f * root, height = 0.09f * root;
    map->SelectSmokeTexture();
    const SideNumber viewer = Battlefield::ViewedSide();
    const int32_t level = map->ViewLevel(viewer);
    const float n = gGameContext ? static_cast<float>(gGameContext->Option(kOptionSmokeGraphics)) : 0.0f;
    const float dx = map->CameraX(viewer) - x, dy = map->CameraY(viewer) - y;
    if ((level == 0 || level == 1) && dx * dx + dy * dy < (n * kSmokeReach) * (n * kSmokeReach))
        r.SetAlpha(kSmokeAlpha);
    // Drawn relative to the vehicle's own frame, so the column rises from the vehicle's middle; the
    // position only finds the ground under it.
    map->DrawGroundedSprite(x, y, halfWidth, height, 1.0f, true);
    r.SetAlpha(1.0f);
}
