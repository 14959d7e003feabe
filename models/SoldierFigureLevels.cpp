// The six coarser soldier figures: the finest one's frame and joints with fewer and simpler pieces,
// whole parts dropped as the figure shrinks on the screen.
#include "models/FigureDrawState.h"
#include "models/SoldierFigureParts.h"
#include "models/SoldierPieceDrawing.h"
#include "models/geometry/SoldierPieces.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"

using namespace geometry;
using namespace soldier;

namespace {

Renderer& R()
{
    return *gRenderer;
}

// The shoulder moves of levels 1 to 3: x of the left and right shoulder and the height.
struct ShoulderMove {
    // Both x values are negative because the right arm is drawn mirrored: -15.5 lands at +15.5 on
    // the body.
    float left, right, height;
};

// Levels 2 to 4: the torso box with its two flank fans (in the flank texture or the torso's).
void DrawBoxTorso(InfantryUnit& unit, bool po, bool flankTexture)
{
    R().SetTexture(unit.FigureTexture(0));
    DrawPiece(gL2Torso, po);
    if (flankTexture)
        R().SetTexture(unit.FigureTexture(1));
    DrawPiece(gL2Flank, po);
}

// The closing triangle of a level-2 hand.
void DrawLevel2Hand()
{
    // The corners lie at z = -26.8 in the forearm's frame, so this must run while the elbow's
    // matrix is on and the arm texture bound.
    R().DrawTexturedTriangle(-3.8f, -3.7f, -26.8f, 0.02f, 0.02f, 3.6f, -2.8f, -26.8f, 0.33f, 0.1f, -0.8f,
                             4.2f, -26.8f, 0.67f, 0.02f);
}

} // namespace

namespace {

// Arms of levels 1 to 3; the held weapon pops the right arm's two levels.
void DrawCoarseArms(InfantryUnit& unit, int32_t g, bool po, int level)
{
    Renderer& r = R();
    const FigurePose& p = unit.figurePose;
    ShoulderMove move{-18.5f, -15.5f, level == 1 ? 113.4f : 116.4f};
    // Captives draw their shoulders in to 13.5 at level 1 only; levels 2 and 3 keep 18.5 and 15.5.
    if (level == 1 && unit.IsCaptured())
        move.left = move.right = -13.5f;
    auto upperArm = [&] {
        if (level == 1)
            DrawPiece(gL1UpperArm, po);
        else if (level == 2)
            DrawPiece(gL2UpperArm, po);
        else
            DrawPiece(gL3UpperArm, po);
    };
    auto forearm = [&](bool right) {
        if (level == 1) {
            // Run 0 alone takes the second coordinates on the right arm; the null on the left
            // makes DrawRuns use the piece's own.
            DrawRuns(gL1Forearm, po, 0, 1, right ? gL1Forearm.altUvs : nullptr);
            DrawRuns(gL1Forearm, po, 1, gL1Forearm.runCount);
        } else if (level == 2) {
            DrawPiece(gL2Forearm, po);
            DrawLevel2Hand();
        } else {
            DrawPiece(gL3Forearm, po);
        }
    };
    r.PushMatrix();
    r.TranslateXZ(move.left, move.height);
    r.RotateZX(p.shoulderTurnLeft[g], p.shoulderRaiseLeft[g]);
    r.RotateY(p.shoulderRollLeft[g]);
    upperArm();
    r.PushMatrix();
    r.TranslateXZ(4.45f, -20.0f);
    r.RotateX(p.elbowBendLeft[g]);
    forearm(false);
    r.PopMatrix();
    r.PopMatrix();

    // Callers bind slot 4 before this function; when slot 5 holds the same picture, that binding
    // carries on for the right arm.
    if (unit.FigureTexture(5) != unit.FigureTexture(4))
        r.SetTexture(unit.FigureTexture(5));
    r.PushMatrix();
    // The right arm reuses the left arm's pieces, mirrored in x. Mirroring reverses the winding of
    // triangles, so the culling sense turns with it or the outer faces would be culled.
    r.MirrorAxes(true, false, false);
    r.cullingSense = false;
    r.TranslateXZ(move.right, move.height);
    r.RotateZX(p.shoulderTurnRight[g], p.shoulderRaiseRight[g]);
    r.RotateY(p.shoulderRollRight[g]);
    upperArm();
    r.cullingSense = true;
    r.PushMatrix();
    r.TranslateXZ(4.45f, -20.0f);
    r.RotateX(p.elbowBendRight[g]);
    // A second mirroring cancels the first, so forearm and weapon are drawn unmirrored, with the
    // normal culling sense restored above. The elbow bend before it still acts in the mirrored
    // frame.
    r.MirrorAxes(true, false, false);
    forearm(true);
    // Levels 1 to 3 pass detail steps 0 to 2. DrawHeldWeapon closes the elbow and shoulder
    // matrices even when it returns early, so a PopMatrix here would take one of the caller's.
    unit.DrawHeldWeapon(g, po, level - 1, g);
}

// Legs of levels 1 to 4.
void DrawCoarseLegs(InfantryUnit& unit, int32_t g, bool po, int level)
{
    Renderer& r = R();
    const FigurePose& p = unit.figurePose;
    r.SetTexture(unit.FigureTexture(3));
    const bool legwear12 = gFigureLegwear == 12;
    auto hip = [&] {
        if (level == 1)
            r.Translate(-7.5f, -0.75f, 70.0f);
        else
            r.TranslateXZ(-7.5f, 70.0f);
    };
    auto thigh = [&] {
        if (level == 1)
            DrawPiece(gL1Thigh, po);
        else if (level == 2)
            DrawPiece(gL2Thigh, po);
        else
            DrawPiece(gL3Thigh, po);
    };
    auto knee = [&](bool right) {
        if (level == 1)
            r.TranslateXZ(right ? 1.3f : -1.3f, -29.5f);
        else
            r.TranslateZ(-29.5f);
    };
    auto shinAndFoot = [&](bool right) {
        if (level == 1) {
            DrawPiece(gL1KneeCap, po);
            // Legwear 13 and 12 have their own shins at this level; at levels 2 to 4, 12 only
            // switches to the second coordinates and 13 looks like the rest.
            const MeshModel& shin = gFigureLegwear == 13 ? gL1Shin13 : legwear12 ? gL1Shin12 : gL1Shin;
            // Second coordinates mark the right leg here; a shin without them falls back to its
            // own set.
            DrawRuns(shin, po, 0, shin.runCount, right ? shin.altUvs : nullptr);
            DrawPiece(gL1Foot, po);
        } else if (level == 2) {
            DrawRuns(gL2Shin, po, 0, gL2Shin.runCount, legwear12 ? gL2Shin.altUvs : nullptr);
            DrawPiece(gL2Foot, po);
            if (po)
                r.DrawTexturedTriangle(6.1f, -6.0f, -40.5f, 0.2f, 0.0f, 0.4f, 16.0f, -40.5f, 0.0f, 0.0f,
                                       -5.5f, -6.0f, -40.5f, 0.2f, 0.1f);
        } else {
            DrawRuns(gL3Shin, po, 0, gL3Shin.runCount, legwear12 ? gL3Shin.altUvs : nullptr);
            DrawPiece(gL3Foot, po);
        }
    };
    const bool skis = gFigureOnSkis && level <= 3;

    r.PushMatrix();
    hip();
    r.RotateXY(p.hipBendLeft[g], p.hipSpreadLeft[g]);
    thigh();
    r.PushMatrix();
    knee(false);
    r.RotateX(p.kneeBendLeft[g]);
    shinAndFoot(false);
    if (skis) {
        // Lean, hip bend and knee bend add up about the x axis, so minus their sum levels the ski:
        // lean 5, hip 30 and knee -10 make 25, and the board turns by -25.
        DrawSkiBoard(-p.hipBendLeft[g] - p.kneeBendLeft[g] - p.bodyLean[g]);
        // The board is untextured, so the leg picture is bound again for the right leg.
        r.SetTexture(unit.FigureTexture(3));
    }
    r.PopMatrix();
    r.PopMatrix();

    r.PushMatrix();
    r.MirrorAxes(true, false, false);
    r.cullingSense = false;
    hip();
    r.RotateXY(p.hipBendRight[g], p.hipSpreadRight[g]);
    thigh();
    r.cullingSense = true;
    r.PushMatrix();
    knee(true);
    r.RotateX(p.kneeBendRight[g]);
    r.MirrorAxes(true, false, false);
    shinAndFoot(true);
    if (skis)
        DrawSkiBoard(-p.hipBendRight[g] - p.kneeBendRight[g] - p.bodyLean[g]);
    r.PopMatrix();
    r.PopMatrix();
}

} // namespace

// PlaceFigure moves the current matrix and nothing here undoes it, so the caller must keep its own
// matrix level around the figure, as for the other levels below.
void InfantryUnit::DrawSoldierFigureLevel1(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    r.SetTexture(FigureTexture(0));
    DrawPiece(gL1Torso, po);
    r.SetTexture(FigureTexture(1));
    DrawPiece(gL1Flank, po);
    DrawCylinderPack(po);

    r.PushMatrix();
    r.RotateZ(figurePose.headTurn[g]);
    r.SetTexture(FigureTexture(2));
    r.backFaceCulling = false;
    const bool fine = DrawFineHeadgear(gFigureHeadgear, po);
    r.backFaceCulling = true;
    // False means nothing was drawn and the matrix is unchanged. That leaves headgear 1, headgear
    // 2 and the rest; a number such as 6 gets the standard shape.
    if (!fine) {
        const MeshModel& hat = gFigureHeadgear == 1   ? gL1Headgear1
                               : gFigureHeadgear == 2 ? gL1Headgear2
                                                      : gL1HeadgearStandard;
        // The crown is closed; the brim and sides are seen from both sides.
        DrawRuns(hat, po, 0, 1);
        r.backFaceCulling = false;
        DrawRuns(hat, po, 1, hat.runCount);
        r.backFaceCulling = true;
    }
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL1Face, po);
    r.PopMatrix();

    r.SetTexture(FigureTexture(4));
    // gPoseLegsHiddenB ends the figure before the arms, so arms, weapon and legs are all left out;
    // gPoseLegsHiddenA below drops the legs alone.
    if (gPoseLegsHiddenB)
        return;
    DrawCoarseArms(*this, g, po, 1);
    if (gPoseLegsHiddenA)
        return;
    DrawCoarseLegs(*this, g, po, 1);
}

void InfantryUnit::DrawSoldierFigureLevel2(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    DrawBoxTorso(*this, po, true);
    DrawCylinderPack(po);

    r.PushMatrix();
    r.RotateZ(figurePose.headTurn[g]);
    r.SetTexture(FigureTexture(2));
    // Shapes 7, 8 and 9, which DrawFineHeadgear gives their own pieces at level 1, fall to the
    // standard shape here.
    switch (gFigureHeadgear) {
    case 0:
    case 4:
    case 5:
    case 10:
        DrawPiece(gL2HeadgearRound, po);
        break;
    case 1:
    case 3:
        DrawPiece(gL2HeadgearCap, po);
        break;
    case 2:
        DrawPiece(gL2Headgear2, po);
        r.DrawTexturedTriangle(-9.5f, 6.8f, 129.0f, 0.0f, 0.0f, -6.8f, 0.0f, 138.3f, 1.0f, 0.0f, -9.5f, -6.2f,
                               123.5f, 1.0f, 1.0f);
        // The mirror image of the triangle above, with its last two corners swapped so that it
        // faces out on the other side.
        r.DrawTexturedTriangle(9.5f, 6.8f, 129.0f, 0.0f, 0.0f, 9.5f, -6.2f, 123.5f, 1.0f, 0.0f, 6.8f, 0.0f,
                               138.3f, 1.0f, 1.0f);
        break;
    default:
        DrawPiece(gL2HeadgearStandard, po);
        r.DrawTexturedTriangle(-10.0f, 6.8f, 129.0f, 0.0f, 0.7f, -6.8f, 0.0f, 138.3f, 0.25f, 0.5f, -10.0f,
                               -6.2f, 123.5f, 0.0f, 0.3f);
        r.DrawTexturedTriangle(10.0f, 6.8f, 129.0f, 1.0f, 0.7f, 10.0f, -6.2f, 123.5f, 1.0f, 0.3f, 6.8f, 0.0f,
                               138.3f, 0.75f, 0.5f);
        break;
    }
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL2Face, po);
    r.PopMatrix();

    r.SetTexture(FigureTexture(4));
    if (gPoseLegsHiddenB)
        return;
    DrawCoarseArms(*this, g, po, 2);
    if (gPoseLegsHiddenA)
        return;
    DrawCoarseLegs(*this, g, po, 2);
}

void InfantryUnit::DrawSoldierFigureLevel3(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    DrawBoxTorso(*this, po, true);
    DrawCylinderPack(po);
    // From here to level 5 the head ignores headTurn, and one headgear piece serves whatever the
    // value of gFigureHeadgear.
    r.SetTexture(FigureTexture(2));
    DrawPiece(gL3Headgear, po);
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL3Face, po);

    r.SetTexture(FigureTexture(4));
    if (gPoseLegsHiddenB)
        return;
    DrawCoarseArms(*this, g, po, 3);
    if (gPoseLegsHiddenA)
        return;
    DrawCoarseLegs(*this, g, po, 3);
}

void InfantryUnit::DrawSoldierFigureLevel4(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    DrawBoxTorso(*this, po, false);
    r.SetTexture(FigureTexture(2));
    DrawPiece(gL3Headgear, po);
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL3Face, po);
    // With no arms at this level, both flags come down to leaving out the legs.
    if (gPoseLegsHiddenA || gPoseLegsHiddenB)
        return;
    DrawCoarseLegs(*this, g, po, 4);
}

void InfantryUnit::DrawSoldierFigureLevel5(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    DrawBoxTorso(*this, po, false);
    r.SetTexture(FigureTexture(2));
    DrawPiece(gL3Headgear, po);
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL3Face, po);
    if (gPoseLegsHiddenA || gPoseLegsHiddenB)
        return;
    // One cone a leg from the hip; the knees do not bend and the legs stop short of the ground.
    r.SetTexture(FigureTexture(3));
    r.PushMatrix();
    r.TranslateXZ(-7.5f, 70.0f);
    r.RotateXY(figurePose.hipBendLeft[g], figurePose.hipSpreadLeft[g]);
    DrawPiece(gL3Thigh, po);
    r.PopMatrix();
    r.PushMatrix();
    r.MirrorAxes(true, false, false);
    // The flag belongs to the shared renderer, not to the matrix, so it is put back by hand after
    // the mirrored cone.
    r.cullingSense = false;
    r.TranslateXZ(-7.5f, 70.0f);
    r.RotateXY(figurePose.hipBendRight[g], figurePose.hipSpreadRight[g]);
    DrawPiece(gL3Thigh, po);
    r.cullingSense = true;
    r.PopMatrix();
}

void InfantryUnit::DrawSoldierFigureLevel6(int32_t g, bool po)
{
    Renderer& r = R();
    PlaceFigure(figurePose, g);
    DrawBoxTorso(*this, po, false);
    // No headgear or limbs remain, so the face piece is drawn from both sides to be seen from
    // behind too.
    r.backFaceCulling = false;
    r.SetTexture(CurrentFaceTexture());
    DrawPiece(gL3Face, po);
    r.backFaceCulling = true;
}
