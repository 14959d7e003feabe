// The finest soldier figure: a jointed body of compiled-in pieces turned by the figure's pose, and
// the uniform pictures the figures of an infantry unit wear.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "models/FigureDrawState.h"
#include "models/SoldierFigureParts.h"
#include "models/SoldierPieceDrawing.h"
#include "models/geometry/SoldierPieces.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"

using namespace geometry;

namespace {

// The hips' height, about which the body leans.
constexpr float kLeanPivot = 75.0f;
// Pairs of u and v for at most 96 vertices, filled once by Headgear10Uvs and then shared by the
// figures that wear headgear 10.
float gHeadgear10Uvs[2 * 96];
bool gHeadgear10Made = false;

} // namespace

namespace soldier {

// Projects the hat from above: a vertex keeps its direction from the z axis, and its distance from
// the picture's centre (0.5, 0.5) grows with its radius and with its depth below the crown.
const float* Headgear10Uvs()
{
    if (!gHeadgear10Made) {
        const MeshModel& m = gHeadgear10;
        // Vertices past the 96th would get no coordinates, so the cap and the array's size must
        // change together.
        const int n = std::min(m.vertexCount, 96);
        for (int i = 0; i < n; ++i) {
            const float x = m.positions[3 * i], y = m.positions[3 * i + 1], z = m.positions[3 * i + 2];
            // t is the depth below z = 136.91; points above that height count as 0.
            float t = 136.91f - z;
            if (t < 0.0f)
                t = 0.0f;
            // Each step is kept in single precision, so the coordinates are the same on every
            // machine.
            const float r = std::sqrt(x * x + y * y);
            // For x = 6, y = 0: at z = 136.91, t is 0, q = 6 / 18 = 0.333 and u = 0.587; at z =
            // 130.91, t is 6, q = 0.667 and u = 0.674. On the axis r is 0, the divisor is still 12
            // and the point maps to the centre.
            const float q = (r + t) / (r + 12.0f);
            const float f = 0.04345f * q;
            gHeadgear10Uvs[2 * i] = 0.5f + x * f;
            gHeadgear10Uvs[2 * i + 1] = 0.5f + y * f;
        }
        gHeadgear10Made = true;
    }
    return gHeadgear10Uvs;
}

bool Headgear10UvsMade()
{
    return gHeadgear10Made;
}

// Changes the current matrix without saving it, so the shift, drop and lean stay on for the whole
// figure until the caller restores its own.
void PlaceFigure(const FigurePose& figurePose, int32_t g)
{
    Renderer& r = *gRenderer;
    r.TranslateY(figurePose.bodyShift[g]);
    r.TranslateZ(figurePose.bodyDrop[g]);
    if (figurePose.bodyLean[g] != 0.0f) {
        // Up to the pivot, turn, and back down: a point at height 75 on the axis stays where it is
        // while the parts above and below swing about it.
        r.TranslateZ(kLeanPivot);
        r.RotateX(figurePose.bodyLean[g]);
        r.TranslateZ(-kLeanPivot);
    }
}

PictureResource* CurrentFaceTexture()
{
    const Battlefield* map = Battlefield::Current();
    // The result is null while no battlefield is current; callers hand it straight to SetTexture.
    return map ? map->FaceTexture(gFigureTextureIndex) : nullptr;
}

// Each shape is placed inside its own matrix level, so the caller's frame is the same afterwards.
// The caller binds the headgear texture and turns culling off first.
bool DrawFineHeadgear(int32_t headgear, bool po)
{
    Renderer& r = *gRenderer;
    switch (headgear) {
    case 10:
        r.PushMatrix();
        r.TranslateY(2.0f);
        r.ScaleX(0.93f);
        DrawRuns(gHeadgear10, po, 0, gHeadgear10.runCount, Headgear10Uvs());
        r.PopMatrix();
        return true;
    case 5:
        r.PushMatrix();
        r.TranslateYZ(3.5f, 133.4f);
        DrawPiece(gHeadgear5, po);
        r.PopMatrix();
        return true;
    case 0:
        r.PushMatrix();
        r.Translate(0.9f, 0.5f, 132.7f);
        r.RotateXY(3.0f, 11.0f);
        r.Scale(1.13f, 0.76f, 0.88f);
        DrawPiece(gHeadgear0, po);
        r.PopMatrix();
        return true;
    case 4:
        r.PushMatrix();
        r.TranslateYZ(1.37f, 133.4f);
        r.ScaleY(1.01f);
        DrawPiece(gHeadgear4, po);
        r.PopMatrix();
        return true;
    case 7:
    case 8:
    case 9:
        r.PushMatrix();
        r.TranslateZ(133.4f);
        DrawPiece(headgear == 7 ? gHeadgear7 : headgear == 8 ? gHeadgear8 : gHeadgear9, po);
        r.PopMatrix();
        return true;
    case 3:
        r.PushMatrix();
        r.TranslateYZ(2.2f, 133.5f);
        DrawPiece(gHeadgear3, po);
        r.PopMatrix();
        return true;
    default:
        return false;
    }
}

} // namespace soldier

void DrawSkiBoard(float angle)
{
    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    // The turn is not undone, so the ski has to be the last thing drawn in the foot's matrix
    // level.
    r.RotateX(angle);
    r.SetColor(0.44f, 0.38f, 0.38f);
    r.DrawQuad(-4.6f, 80.0f, -40.3f, 4.6f, 80.0f, -40.3f, 4.6f, -80.0f, -40.3f, -4.6f, -80.0f, -40.3f);
    r.SetColor(0.47f, 0.41f, 0.41f);
    r.DrawTriangle(-4.6f, 80.0f, -40.3f, 0.0f, 87.0f, -36.0f, 4.6f, 80.0f, -40.3f);
    r.backFaceCulling = true;
}

PictureResource* InfantryUnit::FigureTexture(int32_t slot) const
{
    const int32_t set = gFigureGenericLook == 1 ? 1 : 0;
    // A slot out of range gives null. The picture stays owned by uniformPictures; callers only
    // borrow it.
    return slot >= 0 && slot < kUniformPieces ? uniformPictures[set][slot].get() : nullptr;
}

void InfantryUnit::DrawSoldierFigures(int32_t g, bool po)
{
    using namespace soldier;
    Renderer& r = *gRenderer;
    const FigurePose& p = figurePose;
    PlaceFigure(p, g);

    // Torso, front half then the back half turned round.
    r.PushMatrix();
    r.TranslateYZ(-1.0f, 62.5f);
    r.ScaleX(1.08f);
    // The same pieces serve twice; the back takes their second texture coordinates where they have
    // them.
    for (int half = 0; half < 2; ++half) {
        const bool back = half == 1;
        if (back)
            r.RotateZ(180.0f);
        auto piece = [&](const MeshModel& m) { DrawRuns(m, po, 0, m.runCount, back ? m.altUvs : nullptr); };
        r.SetTexture(FigureTexture(0));
        piece(gL0TorsoSidePanel);
        piece(gL0TorsoCentre);
        piece(gL0TorsoShoulder);
        r.cullingSense = false;
        piece(gL0TorsoSidePanelLeft);
        r.cullingSense = true;
        r.SetTexture(FigureTexture(1));
        piece(gL0TorsoFlank);
    }
    r.PopMatrix();

    DrawCylinderPack(po);

    // Head, headgear and face.
    r.PushMatrix();
    r.TranslateZ(-1.5f);
    r.PushMatrix();
    r.RotateZ(p.headTurn[g]);
    r.SetTexture(FigureTexture(2));
    r.backFaceCulling = false;
    if (!DrawFineHeadgear(gFigureHeadgear, po)) {
        r.PushMatrix();
        if (gFigureHeadgear == 1) {
            r.TranslateY(1.0f);
            r.ScaleY(0.95f);
            DrawPiece(gHeadgear1, po);
        } else if (gFigureHeadgear == 2) {
            r.Scale(0.9f, 1.0f, 1.015f);
            r.TranslateYZ(1.1f, -1.2f);
            DrawPiece(gHeadgear2, po);
        } else {
            r.ScaleX(0.92f);
            DrawPiece(gHeadgearStandard, po);
        }
        r.PopMatrix();
    }
    r.backFaceCulling = true;
    r.TranslateYZ(6.0f, 129.0f);
    // The face piece is modelled at a tiny scale with its own axes. Its vertices are turned first
    // and scaled after, so 1870 stretches along the figure's y.
    r.Scale(1780.0f, 1870.0f, 1780.0f);
    r.SetTexture(CurrentFaceTexture());
    r.RotateX(90.0f);
    r.backFaceCulling = false;
    DrawPiece(gL0Face, po);
    r.backFaceCulling = true;
    r.PopMatrix();
    r.PopMatrix();

    // Arms: the left as modelled, the right mirrored with the weapon in its hand.
    r.SetTexture(FigureTexture(4));
    // This flag leaves out the arms and the weapon along with the legs; gPoseLegsHiddenA further
    // down leaves out the legs alone.
    if (gPoseLegsHiddenB)
        return;
    const bool captive = IsCaptured();
    r.PushMatrix();
    r.Translate(captive ? -13.5f : -16.7f, -1.1f, 110.4f);
    r.RotateZX(p.shoulderTurnLeft[g], p.shoulderRaiseLeft[g]);
    r.RotateY(p.shoulderRollLeft[g]);
    r.TranslateYZ(-1.2f, 3.0f);
    DrawPiece(gL0UpperArm, po);
    r.PushMatrix();
    r.TranslateXZ(4.45f, -20.0f);
    r.RotateX(p.elbowBendLeft[g]);
    DrawPiece(gL0Forearm, po);
    r.PopMatrix();
    r.PopMatrix();

    if (FigureTexture(5) != FigureTexture(4))
        r.SetTexture(FigureTexture(5));
    r.PushMatrix();
    r.MirrorAxes(true, false, false);
    // Mirrored pieces have reversed winding; the sense is set back before the forearm, whose
    // second mirroring makes the winding normal again.
    r.cullingSense = false;
    r.Translate(captive ? -13.5f : -15.5f, -1.1f, 110.4f);
    r.RotateZX(p.shoulderTurnRight[g], p.shoulderRaiseRight[g]);
    r.RotateY(p.shoulderRollRight[g]);
    r.TranslateYZ(-0.4f, 3.0f);
    DrawPiece(gL0UpperArm, po);
    r.cullingSense = true;
    r.PushMatrix();
    r.TranslateXZ(4.45f, -20.0f);
    r.RotateX(p.elbowBendRight[g]);
    r.MirrorAxes(true, false, false);
    DrawRuns(gL0Forearm, po, 0, 1, gL0Forearm.altUvs);
    DrawRuns(gL0Forearm, po, 1, gL0Forearm.runCount);
    // The two matrix levels opened for the right arm are closed inside this call, so the legs
    // start from the body's frame.
    DrawHeldWeapon(g, po, 0, g);

    // Legs.
    if (gPoseLegsHiddenA)
        return;
    r.SetTexture(FigureTexture(3));
    auto shinAndFoot = [&](bool right) {
        r.backFaceCulling = false;
        DrawPiece(gL0KneeCap, po);
        r.backFaceCulling = true;
        const MeshModel& shin = gFigureLegwear == 13 ? gL0Shin13 : gFigureLegwear == 12 ? gL0Shin12 : gL0Shin;
        if (right)
            DrawPieceAlt(shin, po);
        else
            DrawPiece(shin, po);
        DrawPiece(gL0Foot, po);
        if (gFigureLegwear == 12)
            DrawPiece(gL0Shin12Cap, po);
    };
    r.PushMatrix();
    r.Translate(-7.5f, -1.5f, 70.0f);
    r.RotateXY(p.hipBendLeft[g], p.hipSpreadLeft[g]);
    DrawPiece(gL0Thigh, po);
    r.PushMatrix();
    r.TranslateXZ(-1.3f, -29.5f);
    r.RotateX(p.kneeBendLeft[g]);
    shinAndFoot(false);
    if (gFigureOnSkis) {
        // Undoes the lean and both bends so that the ski lies level: lean 0, hip 20 and knee -20
        // need no turn at all.
        DrawSkiBoard(-p.hipBendLeft[g] - p.kneeBendLeft[g] - p.bodyLean[g]);
        r.SetTexture(FigureTexture(3));
    }
    r.PopMatrix();
    r.PopMatrix();

    r.PushMatrix();
    r.MirrorAxes(true, false, false);
    r.cullingSense = false;
    r.Translate(-7.5f, -1.5f, 70.0f);
    r.RotateXY(p.hipBendRight[g], p.hipSpreadRight[g]);
    DrawPiece(gL0Thigh, po);
    // The shin below is mirrored back, so normal culling must return before it is drawn.
    r.cullingSense = true;
    r.PushMatrix();
    r.TranslateXZ(1.3f, -29.5f);
    r.RotateX(p.kneeBendRight[g]);
    r.MirrorAxes(true, false, false);
    shinAndFoot(true);
    if (gFigureOnSkis)
        DrawSkiBoard(-p.hipBendRight[g] - p.kneeBendRight[g] - p.bodyLean[g]);
    r.PopMatrix();
    r.PopMatrix();
}
