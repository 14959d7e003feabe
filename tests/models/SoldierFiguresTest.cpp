/*
 * Draws infantry units and crewed guns at chosen poses, sizes and states, then checks what the
 * drawing leaves behind: renderer state, global flags and recorded draw calls. Much of the drawing
 * is steered by globals and by fields on the unit, so the tests write these just before a draw and
 * reset some afterwards. Several tests build their own unit type in the spare row kTestType, which
 * MakeType overwrites on each call. The last part needs no renderer and walks the run tables of
 * the two gun meshes directly.
 */
#include <cmath>
#include <set>
#include <vector>

#include "FiringShot.h"
#include "SoldierFixture.h"
#include "framework/PictureResource.h"
#include "models/CrewedGunModels.h"
#include "models/SoldierFigureLevels.h"
#include "models/SoldierFigureParts.h"
#include "models/SoldierPieceDrawing.h"
#include "models/geometry/CrewedGuns.h"
#include "tests/support/TestRow.h"

namespace {

// Lets a test call one detail level's drawer directly, without going through Draw and its choice
// by projected size, so figure flags set by hand reach the drawer as they are.
class SoldierFigures : public SoldierFixture {
  protected:
    // Whether the renderer stands as every drawer must leave it.
    void ExpectStateAsBefore(int depth, const char* what)
    {
        EXPECT_EQ(renderer().StackDepth(), depth) << what;
        EXPECT_TRUE(renderer().backFaceCulling) << what;
        EXPECT_TRUE(renderer().cullingSense) << what;
        // The top byte of the colour is its alpha: a drawer that blended must put it back to
        // opaque, or what is drawn next would come out translucent.
        EXPECT_EQ(renderer().CurrentColor() >> 24, 0xFFu) << what;
    }
    void DrawLevel(InfantryUnit& unit, int level, int group)
    {
        switch (level) {
        case 0:
            unit.DrawSoldierFigures(group, true);
            break;
        case 1:
            unit.DrawSoldierFigureLevel1(group, true);
            break;
        case 2:
            unit.DrawSoldierFigureLevel2(group, true);
            break;
        case 3:
            unit.DrawSoldierFigureLevel3(group, true);
            break;
        case 4:
            unit.DrawSoldierFigureLevel4(group, true);
            break;
        case 5:
            unit.DrawSoldierFigureLevel5(group, true);
            break;
        // Levels 1 to 5 match their drawers by number; 6 and anything beyond take the coarsest
        // one.
        default:
            unit.DrawSoldierFigureLevel6(group, true);
            break;
        }
    }
};

TEST_F(SoldierFigures, SetPoseTable)
{
    InfantryUnit* unit = Add(kSquadType, 200.0f, 200.0f, 90.0f);
    struct Case {
        int pose;
        bool seated;
        float hip, knee;
        bool hiddenA, hiddenB, rider;
    };
    // Poses 0 and 9 appear both seated and not, which shows what sitting alone changes: pose 9
    // goes from straight legs to hip 55 and knee -55. Poses 6 and 8 bend the hip to 90 without
    // being seated, and pose 2 is the one row that sets the second hidden-legs flag.
    const Case cases[] = {
        {0, false, 0, 0, true, false, true},      {12, false, 0, 0, true, false, true},
        {-1, true, 55, -55, true, false, true},   {1, true, 55, -55, false, false, false},
        {2, true, 90, -60, false, true, false},   {3, true, 55, -55, false, false, false},
        {4, true, 55, -55, false, false, true},   {5, true, 55, -55, false, false, false},
        {6, false, 90, -60, false, false, false}, {7, true, 90, -90, false, false, false},
        {8, false, 90, -70, false, false, false}, {9, true, 55, -55, false, false, false},
        {0, true, 55, -55, true, false, true},    {9, false, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        // Pose and seat fold into one number for the failure message: pose 9 seated reads 91, pose
        // 12 not seated reads 120, pose -1 seated reads -9.
        SCOPED_TRACE(c.pose * 10 + c.seated);
        // The flags are globals, so one left set by the row before could pass for one that this
        // row's pose had set.
        gPoseLegsHiddenA = gPoseLegsHiddenB = gPoseRiderWeapon = 0;
        // Stale values that SetPose has to overwrite: the zeros expected below would prove nothing
        // if the fields were already zero.
        unit->figurePose.bodyDrop[0] = 7.0f;
        unit->figurePose.bodyShift[0] = -3.0f;
        unit->SetPose(c.pose, 25.0f, c.seated);
        const FigurePose& p = unit->figurePose;
        EXPECT_EQ(p.hipBendLeft[0], c.hip);
        EXPECT_EQ(p.hipBendRight[0], c.hip);
        EXPECT_EQ(p.kneeBendLeft[0], c.knee);
        EXPECT_EQ(p.kneeBendRight[0], c.knee);
        EXPECT_EQ(p.headTurn[0], 25.0f);
        EXPECT_EQ(p.bodyDrop[0], 0.0f);
        EXPECT_EQ(p.bodyShift[0], 0.0f);
        EXPECT_EQ(gPoseLegsHiddenA != 0, c.hiddenA);
        EXPECT_EQ(gPoseLegsHiddenB != 0, c.hiddenB);
        EXPECT_EQ(gPoseRiderWeapon != 0, c.rider);
    }
    // Pose 12 acts as pose 0 with its arms and weapon angles.
    unit->SetPose(12, 0.0f, false);
    EXPECT_EQ(unit->figurePose.elbowBendLeft[0], 110.0f);
    EXPECT_EQ(unit->figurePose.shoulderRollRight[0], 15.0f);
    EXPECT_EQ(unit->figurePose.weaponPitch[0], 90.0f);
    EXPECT_EQ(unit->figurePose.weaponTwist[0], 30.0f);
}

TEST_F(SoldierFigures, LevelOfDetailByProjectedSize)
{
    // Each bound is the largest size that still gets the next coarser level: 0.0065 gives level 2,
    // while the very next float above it gives level 1.
    const float bounds[6] = {0.0095f, 0.0065f, 0.0045f, 0.0033f, 0.0025f, 0.002f};
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(SoldierFigureLevel(bounds[level]), level + 1) << "met exactly gives the coarser";
        EXPECT_EQ(SoldierFigureLevel(std::nextafter(bounds[level], 1.0f)), level);
    }
    EXPECT_EQ(SoldierFigureLevel(0.0f), 6);
    // Shadows end exactly where level 2 begins, so they belong to levels 0 and 1.
    EXPECT_FALSE(SoldierShadowsShown(0.0065f));
    EXPECT_TRUE(SoldierShadowsShown(std::nextafter(0.0065f, 1.0f)));
    // The gun's bound falls the other way from the soldiers': a size of exactly 0.0038 still gets
    // full detail, and low detail starts just below it.
    EXPECT_TRUE(CrewedGunLowDetail(std::nextafter(0.0038f, 0.0f)));
    EXPECT_FALSE(CrewedGunLowDetail(0.0038f));
}

TEST_F(SoldierFigures, EveryRendererLeavesTheStateAsItFoundIt)
{
    InfantryUnit* unit = Add(kSquadType, 200.0f, 200.0f, 90.0f);
    // Taken once, before the loop, so a level leaked by one combination cannot become the starting
    // point of the next.
    const int base = renderer().StackDepth();
    int drawn = 0;
    for (int level = 0; level <= 6; ++level)
        for (int headgear = 0; headgear <= 10; ++headgear)
            for (int legwear : {12, 13, 0})
                for (int flags = 0; flags < 4; ++flags)
                    for (int skis = 0; skis < 2; ++skis)
                        for (int captured = 0; captured < 2; ++captured) {
                            gFigureHeadgear = headgear;
                            gFigureLegwear = legwear;
                            gFigureOnSkis = static_cast<uint8_t>(skis);
                            // The two low bits of flags give the four combinations: 1 sets the
                            // first flag alone, 2 the second alone, 3 both.
                            gPoseLegsHiddenA = flags & 1;
                            gPoseLegsHiddenB = (flags >> 1) & 1;
                            unit->captured = static_cast<uint8_t>(captured);
                            unit->figurePose.bodyLean[0] = skis ? 4.0f : 0.0f;
                            renderer().PushMatrix();
                            // Behind the eye: every piece goes through the pipeline, none is
                            // rasterised.
                            renderer().Translate(200.0f, 150.0f, ground_);
                            // At 0.0125 metres to a figure unit, 80 units make one metre, so the
                            // pieces pass through at the size they have on the battlefield.
                            renderer().Scale(kModelScale, kModelScale, kModelScale);
                            renderer().SetAlpha(1.0f);
                            DrawLevel(*unit, level, 0);
                            renderer().PopMatrix();
                            // An assertion that stops the test, since one faulty drawer would
                            // otherwise repeat its failure over thousands of combinations. A push
                            // without its pop shows here as base + 1.
                            ASSERT_EQ(renderer().StackDepth(), base)
                                << level << " " << headgear << " " << legwear << " " << flags;
                            ASSERT_TRUE(renderer().backFaceCulling);
                            ASSERT_TRUE(renderer().cullingSense);
                            ASSERT_EQ(renderer().CurrentColor() >> 24, 0xFFu);
                            ++drawn;
                        }
    // Globals outlive the test, and these two would hide legs in whichever test runs next.
    gPoseLegsHiddenA = gPoseLegsHiddenB = 0;
    // 3696 combinations, which shows that no loop was cut short.
    EXPECT_EQ(drawn, 7 * 11 * 3 * 4 * 2 * 2);
    EXPECT_TRUE(soldier::Headgear10UvsMade());
}

TEST_F(SoldierFigures, HeldWeaponPopsItsTwoLevelsOnEveryPath)
{
    InfantryUnit* unit = Add(kSquadType, 200.0f, 200.0f, 90.0f);
    struct Case {
        const char* what;
        uint8_t present, captured, freed, rider;
        int type;
    };
    const Case cases[] = {
        {"drawn", 1, 0, 0, 0, kSquadType},           {"not present", 0, 0, 0, 0, kSquadType},
        {"template without rider", 1, 0, 0, 0, 910}, {"template as rider", 1, 0, 0, 1, 910},
        {"captured", 1, 1, 0, 0, kSquadType},        {"freed", 1, 0, 1, 0, kSquadType},
    };
    for (const Case& c : cases) {
        unit->active = c.present;
        unit->captured = c.captured;
        unit->freed = c.freed;
        unit->typeIndex = c.type;
        gPoseRiderWeapon = c.rider;
        for (uint32_t kind = 0; kind <= 14; ++kind) {
            // Rewrites the same row for each kind, so the unit has to be drawn before the next
            // pass replaces it.
            MakeType(kind, 221, kTestType);
            // Rows listed with kSquadType are drawn as the type just made; the two 910 rows keep
            // that number, because it is what they test.
            if (c.type == kSquadType)
                unit->typeIndex = kTestType;
            const int depth = renderer().StackDepth();
            // DrawHeldWeapon pops two levels that its caller pushed, even when it returns without
            // drawing. The depth is therefore read before the two pushes: from depth d the call
            // starts at d + 2 and must end at d.
            renderer().PushMatrix();
            renderer().PushMatrix();
            unit->DrawHeldWeapon(0, true, 0, 0);
            ExpectStateAsBefore(depth, c.what);
        }
    }
    gPoseRiderWeapon = 0;
}

TEST_F(SoldierFigures, DrawClearsThePoseFlagsAndKeepsTheState)
{
    InfantryUnit* unit = Add(kSquadType, 200.0f, 200.0f, 90.0f);
    const int depth = renderer().StackDepth();
    // One size for each level from 0 to 6: 0.008, for example, lies between 0.0065 and 0.0095 and
    // gives level 1.
    for (float size : {0.02f, 0.008f, 0.005f, 0.004f, 0.003f, 0.0022f, 0.001f}) {
        // Posed anew on each pass because Draw clears the flags; pose 2 sets the second
        // hidden-legs flag, so there is something to clear.
        unit->SetPose(2, 0.0f, true);
        DrawPlaced(*unit, size);
        ExpectStateAsBefore(depth, "frame");
        EXPECT_EQ(gPoseLegsHiddenA | gPoseLegsHiddenB | gPoseRiderWeapon, 0);
    }
    // Pose 0 sets the two flags that pose 2 leaves alone, so between them all three are seen to be
    // cleared.
    unit->SetPose(0, 0.0f, false);
    DrawPlaced(*unit, 0.02f);
    EXPECT_EQ(gPoseLegsHiddenA | gPoseRiderWeapon, 0);
}

TEST_F(SoldierFigures, AFaceSlotWithoutAPictureShowsFaceTwo)
{
    PictureResource* two = Map().faceTextures[2];
    // Face two is what the other slots fall back to, so without its picture there is nothing to
    // compare with.
    if (!two)
        GTEST_SKIP() << "the face pictures are not in the program folder";
    EXPECT_EQ(Map().FaceTexture(25), two);
    EXPECT_EQ(Map().FaceTexture(-1), two);
    EXPECT_EQ(Map().FaceTexture(16), two) << "slots above 13 hold no picture";
    EXPECT_EQ(Map().FaceTexture(5), Map().faceTextures[5]);
}

TEST_F(SoldierFigures, SetDownWeaponIsDrawnOnceAfterTheFigures)
{
    InfantryUnit* unit = Add(kSquadType, 200.0f, 200.0f, 90.0f);
    MakeType(6, 221);
    unit->typeIndex = kTestType;
    unit->orderType = 2;
    Forget();
    DrawPlaced(*unit, 0.02f);
    EXPECT_EQ(gDeferredWeapon, 1) << "the men set the item down";
    // A captured unit's men hold nothing and set nothing down.
    unit->captured = 1;
    // gDeferredWeapon still holds 1 from the draw above and is not reset here, so finding 0 shows
    // that Draw itself starts it afresh.
    DrawPlaced(*unit, 0.02f);
    EXPECT_EQ(gDeferredWeapon, 0);
}

TEST_F(SoldierFigures, DefaultLongArmAndSizeClasses)
{
    float length = 0.0f, depth = 0.0f;
    GetLongArmSize(9, &length, &depth);
    EXPECT_EQ(length, 80.3f);
    EXPECT_EQ(depth, 12.2f);
    GetLongArmSize(4, &length, &depth);
    EXPECT_EQ(length, 97.0f);
    // Length 55.0 already belongs to class 1 while 54.9 is class 0. The second argument has the
    // same form as the battle date the fixture sets, 4406.
    EXPECT_EQ(SizedWeaponClass(5, 4406, 55.0f), 1);
    EXPECT_EQ(SizedWeaponClass(5, 4406, 54.9f), 0);
    EXPECT_EQ(SizedWeaponClass(5, 4406, 90.0f), 3);
    EXPECT_EQ(SizedWeaponClass(5, 4406, 70.0f), 2);
    // With 3 as the first argument the date decides: from 4306 to 4307 the class rises from 0 to 2
    // although the length drops from 120 to 20.
    EXPECT_EQ(SizedWeaponClass(3, 4306, 120.0f), 0);
    EXPECT_EQ(SizedWeaponClass(3, 4307, 20.0f), 2);
}

TEST_F(SoldierFigures, GunModelsTheirRunsAndTheirMuzzle)
{
    int fullOnly = 0;
    for (int i = 0; i < geometry::gGunModel1.runCount; ++i)
        fullOnly += geometry::gGunModel1.runs[i].fullDetailOnly ? 1 : 0;
    EXPECT_EQ(fullOnly, 48);
    // Ties the mesh's own fire point to the constant; the table test at the end holds the
    // constants to 11 and 7.
    EXPECT_EQ(geometry::gGunModel1.fireAfter, kGunModel1FireAfter);
    EXPECT_EQ(geometry::gGunModel2.fireAfter, kGunModel2FireAfter);

    // A gun seen at status 3 is the placeholder; one not present elevates to -10.
    WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon);
    // Starts from a complete copy of row 4, so the fields not set below hold real values and row 4
    // itself stays unchanged.
    std::memcpy(&w, gWeaponTable.Find(4), sizeof w);
    w.figureModel = 4;
    w.kind = 2; // a gun: it smokes and recoils when it fires
    MakeType(9, kTestWeapon);
    // An enemy gun: how well it is seen decides what is drawn.
    InfantryUnit* gun = Add(kTestType, 200.0f, 203.0f, 90.0f, kUsForce);
    ASSERT_FALSE(gun->IsLocalPlayers());
    gun->spottedLevel = 3;
    // At rest and firing: the puff stands on the model's muzzle point, and the recoil draws back
    // the calls after it (the placeholder's barrel, the gun's elevating parts past its fire point).
    auto shot = [&](float recoil, bool frameAfterPuff, float mx, float my, float mz) {
        // Records the gun at rest and again while firing, and returns how many calls the recoil
        // moved. The recoil and the muzzle point are in the model's own units; frameAfterPuff
        // tells which neighbour of the puff carries the model's matrix.
        gun->secondCountdown = 0.0f;
        std::vector<firing::Call> still, fired;
        {
            firing::Recording rec;
            DrawPlaced(*gun, 0.02f);
            // Copied out because the recording ends with its block, before the second one starts.
            still = rec.calls;
        }
        firing::ShowFiring(*gun);
        const float shift = firing::RecoilShift(*gun, recoil);
        // With no shift the two recordings could match without any recoil having been applied.
        EXPECT_NE(shift, 0.0f);
        {
            firing::Recording rec;
            DrawPlaced(*gun, 0.02f);
            fired = rec.calls;
        }
        gun->secondCountdown = 0.0f;
        const int moved = firing::ExpectRecoilAfterPuff(still, fired, shift);
        const int puff = firing::PuffIndex(fired);
        // Both neighbours of the puff must exist before either is used as an index.
        if (puff > 0 && static_cast<size_t>(puff) + 1 < fired.size()) {
            // The puff's centre is compared with the muzzle point carried through the matrix of a
            // model call beside it: the call after the puff for the placeholder, the call before
            // it for the gun.
            const firing::Call& frame = fired[static_cast<size_t>(frameAfterPuff ? puff + 1 : puff - 1)];
            firing::ExpectNear(fired[static_cast<size_t>(puff)].Centre(),
                               firing::Through(frame.matrix, mx, my, mz), "the muzzle");
        }
        return moved;
    };
    gun->spottedLevel = 3;
    // The two models differ greatly in scale: the placeholder has its muzzle at y 65 and recoils 9
    // units, the gun has its muzzle near y 0.08 and recoils 0.012.
    EXPECT_EQ(shot(-9.0f, true, 0.0f, 65.0f, 21.5f), 3) << "the placeholder's barrel";
    gun->spottedLevel = 5;
    gun->active = 0;
    const auto& muzzle = geometry::gGunModel1.muzzle;
    EXPECT_GT(shot(-0.012f, false, muzzle[0], muzzle[1], muzzle[2]), 0)
        << "the gun's parts past its fire point";
    EXPECT_EQ(gGunElevation, -10.0f);
}

} // namespace
namespace {

// The two compiled-in guns: 96 and 79 runs over 449 and 373 vertices, six strips of 8, 8, 2, 2, 4
// and 4 triangles, the last 37 and 21 runs elevating, textures from slots 0-9 and 14-16, and the
// barrel pivot and muzzle point where the barrel turns and fires.
TEST(CrewedGunTables, RunsVerticesSlotsPivotAndMuzzle)
{
    struct Case {
        const geometry::MeshModel* model;
        int runs, vertices, fans, triangles, elevating, fullOnly, fullGroups;
        float pivot[3], muzzle[3];
    };
    // {model, runs, vertices, fans, single triangles, elevating, full-detail-only, their groups}
    const Case cases[] = {
        {&geometry::gGunModel1,
         96,
         449,
         74,
         16,
         37,
         48,
         12,
         {0.000499f, -0.022256f, 0.027293f},
         {0.000499f, 0.080386f, 0.027293f}},
        {&geometry::gGunModel2,
         79,
         373,
         55,
         18,
         21,
         0,
         0,
         {-0.0000266f, -0.019319f, 0.025151f},
         {-0.0000266f, 0.038261f, 0.025151f}},
    };
    for (const Case& c : cases) {
        const geometry::MeshModel& m = *c.model;
        SCOPED_TRACE(c.runs);
        // Stops here on a wrong count, since every total below depends on it. The counts also add
        // up by kind: 74 fans, 16 triangles and 6 strips make 96 runs, and 55, 18 and 6 make 79.
        ASSERT_EQ(m.runCount, c.runs);
        EXPECT_EQ(m.vertexCount, c.vertices);
        std::vector<int> strips;
        int fans = 0, singles = 0, elevating = 0, fullOnly = 0, next = 0;
        bool seenElevating = false;
        std::set<int> slots, fullSlots;
        for (int i = 0; i < m.runCount; ++i) {
            const geometry::MeshRun& run = m.runs[i];
            // Runs must lie end to end in the vertex array, with no gap, overlap or sharing, so
            // each one starts where the sum of those before it ends.
            EXPECT_EQ(run.first, next) << "run " << i << " takes the next vertices";
            if (run.kind == geometry::RunKind::Strip)
                strips.push_back(run.triangles);
            fans += run.kind == geometry::RunKind::Fan ? 1 : 0;
            singles += run.kind == geometry::RunKind::Triangle ? 1 : 0;
            // A fan or strip of n triangles takes n + 2 vertices, so a strip of 8 takes 10; a
            // single triangle takes 3.
            next += run.kind == geometry::RunKind::Triangle ? 3 : run.triangles + 2;
            if (run.phase == geometry::Phase::Elevating) {
                ++elevating;
                seenElevating = true;
            } else {
                // Once one elevating run has been seen, no run of another phase may follow. The
                // first gun's 37 are thus runs 59 to 95, the second's 21 are runs 58 to 78.
                EXPECT_FALSE(seenElevating) << "the elevating runs are the last ones";
            }
            fullOnly += run.fullDetailOnly ? 1 : 0;
            if (run.fullDetailOnly)
                fullSlots.insert(run.slot);
            slots.insert(run.slot);
        }
        EXPECT_EQ(next, c.vertices);
        // Compared as a list, so the order of the strips counts as well as their sizes.
        EXPECT_EQ(strips, (std::vector<int>{8, 8, 2, 2, 4, 4}));
        EXPECT_EQ(fans, c.fans);
        EXPECT_EQ(singles, c.triangles);
        EXPECT_EQ(elevating, c.elevating);
        EXPECT_EQ(fullOnly, c.fullOnly);
        // The set drops repeats: the first gun's 48 full-detail runs share 12 texture slots, and
        // the second gun has none.
        EXPECT_EQ(static_cast<int>(fullSlots.size()), c.fullGroups) << "full-detail runs by texture group";
        EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16}));
        for (int k = 0; k < 3; ++k) {
            // In each gun the pivot and the muzzle share x and z and differ in y alone, so the
            // barrel lies along the model's y axis.
            EXPECT_FLOAT_EQ(m.pivot[k], c.pivot[k]);
            EXPECT_FLOAT_EQ(m.muzzle[k], c.muzzle[k]);
        }
    }
    EXPECT_EQ(kGunModel1FireAfter, 11);
    EXPECT_EQ(kGunModel2FireAfter, 7);
}

} // namespace
