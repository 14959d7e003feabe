// The soldier figures as the renderer receives them: every model-space call recorded with the
// texture, culling and matrix of its moment, so the pieces' places, textures and the parts each
// level and pose flag leaves out can be read back exactly.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "SoldierFixture.h"
#include "framework/PictureResource.h"
#include "map/MapFixture.h"
#include "models/FigureDrawState.h"

namespace {

// One call of the model-space primitives, its corners carried into the frame the recording
// started in.
struct DrawnPiece {
    Renderer::ModelPrimitive kind = Renderer::ModelPrimitive::Triangle;
    int vertices = 0;
    PictureResource* texture = nullptr;
    bool culling = true;
    // The first corner as handed over, in the piece's own frame.
    std::array<float, 3> first{};
    // The piece frame's origin and the length of its x axis, in the recording frame.
    std::array<float, 3> origin{};
    float scale = 0.0f;
    std::vector<std::array<float, 3>> corners;
    // The corners as handed over, in the piece's own frame, and their texture coordinates (none
    // for an untextured call).
    std::vector<std::array<float, 3>> local;
    std::vector<std::array<float, 2>> uv;

    float LowestZ() const
    {
        float z = corners.front()[2];
        for (const auto& c : corners)
            z = std::min(z, c[2]);
        return z;
    }
};

class SoldierRecordedDraws : public SoldierFixture {
  protected:
    static constexpr int kTorso = 0, kFlank = 1, kHeadgear = 2, kLegs = 3, kLeftArm = 4, kRightArm = 5;

    void SetUp() override
    {
        SoldierFixture::SetUp();
        renderer().SetModelCallListener(Listen, this);
    }
    void TearDown() override
    {
        renderer().SetModelCallListener(nullptr, nullptr);
        gPoseLegsHiddenA = gPoseLegsHiddenB = gPoseRiderWeapon = 0;
        gFigureOnSkis = 0;
        gDrawOnBattlefield = 1;
        if (shared_)
            (void)shared_->uniformPictures[0][kRightArm].release();
        SoldierFixture::TearDown();
    }

    // A squad whose six uniform slots hold six different pictures, standing in a plain pose.
    InfantryUnit* Squad(uint32_t figureKind = 4)
    {
        MakeType(figureKind, gInfantryTypeTable.Find(kSquadType)->weapon);
        InfantryUnit* unit = Add(kTestType, 200.0f, 200.0f, 90.0f);
        for (auto& slot : unit->uniformPictures[0])
            slot = std::make_unique<PictureResource>();
        unit->figurePose = FigurePose{};
        unit->hide = 0;
        unit->figureAngle = 0.0f;
        for (int g = 0; g < 3; ++g) {
            unit->figureOffset[g][0] = unit->figureOffset[g][1] = 0.0f;
            unit->figureHeightScale[g] = 1.0f;
        }
        return unit;
    }
    // The first two textured quads drawn since the record was cleared: a weapon's two sides.
    std::vector<const DrawnPiece*> FirstTwoTexturedQuads() const
    {
        std::vector<const DrawnPiece*> sides;
        for (const DrawnPiece& p : recorded_)
            if (p.kind == Renderer::ModelPrimitive::Quad && p.uv.size() == 4 && sides.size() < 2)
                sides.push_back(&p);
        return sides;
    }
    // Both arm slots hold the left arm's picture.
    void ShareArmPicture(InfantryUnit& unit)
    {
        unit.uniformPictures[0][kRightArm].reset(unit.uniformPictures[0][kLeftArm].get());
        shared_ = &unit;
    }
    PictureResource* Slot(InfantryUnit& unit, int slot) { return unit.uniformPictures[0][slot].get(); }

    // One figure of the level drawn in its own frame (the recording frame is the figure frame).
    std::vector<DrawnPiece> DrawFigure(InfantryUnit& unit, int level, float entryZ = 0.0f)
    {
        gFigureGenericLook = 0;
        recorded_.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        renderer().TranslateZ(entryZ);
        switch (level) {
        case 0:
            unit.DrawSoldierFigures(0, true);
            break;
        case 1:
            unit.DrawSoldierFigureLevel1(0, true);
            break;
        case 2:
            unit.DrawSoldierFigureLevel2(0, true);
            break;
        case 3:
            unit.DrawSoldierFigureLevel3(0, true);
            break;
        case 4:
            unit.DrawSoldierFigureLevel4(0, true);
            break;
        case 5:
            unit.DrawSoldierFigureLevel5(0, true);
            break;
        default:
            unit.DrawSoldierFigureLevel6(0, true);
            break;
        }
        renderer().PopMatrix();
        return recorded_;
    }
    // The whole unit as the drawing pass places it (the recording frame is the map's).
    std::vector<DrawnPiece> DrawUnit(InfantryUnit& unit, float projectedSize)
    {
        recorded_.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        renderer().Translate(unit.x, unit.y, unit.GetElevation());
        renderer().Scale(kModelScale, kModelScale, kModelScale);
        unit.Draw(true, kModelScale, projectedSize);
        renderer().PopMatrix();
        return recorded_;
    }
    // The map replaced by one rising northward, 2 m a cell, with the soldiers' pictures.
    void UseSlopedMap()
    {
        CellSource slope;
        slope.elevation = [](int, int y) { return 2.0f * static_cast<float>(y); };
        battle_->SetBattlefield(BuildMap(20, 20, slope).release());
        Map().LoadSoldierTextures();
    }

    static const DrawnPiece* FirstWith(const std::vector<DrawnPiece>& pieces, const PictureResource* texture)
    {
        for (const DrawnPiece& p : pieces)
            if (p.texture == texture)
                return &p;
        return nullptr;
    }
    static int CountWith(const std::vector<DrawnPiece>& pieces, const PictureResource* texture)
    {
        return static_cast<int>(std::count_if(pieces.begin(), pieces.end(),
                                              [&](const DrawnPiece& p) { return p.texture == texture; }));
    }
    // The calls before the first one with the texture (all of them when none has it).
    static std::vector<DrawnPiece> Before(const std::vector<DrawnPiece>& pieces,
                                          const PictureResource* texture)
    {
        std::vector<DrawnPiece> out;
        for (const DrawnPiece& p : pieces) {
            if (p.texture == texture)
                break;
            out.push_back(p);
        }
        return out;
    }
    static void ExpectSameCalls(const std::vector<DrawnPiece>& a, const std::vector<DrawnPiece>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].vertices, b[i].vertices) << i;
            EXPECT_EQ(a[i].texture, b[i].texture) << i;
            EXPECT_EQ(a[i].first, b[i].first) << i;
            EXPECT_EQ(a[i].origin, b[i].origin) << i;
        }
    }
    // Each figure's first call: the torso, drawn in the placed figure frame at levels 1 to 6.
    static std::vector<DrawnPiece> FigureStarts(const std::vector<DrawnPiece>& pieces,
                                                const PictureResource* torso)
    {
        std::vector<DrawnPiece> out;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].texture == torso && (i == 0 || pieces[i - 1].texture != torso))
                out.push_back(pieces[i]);
        return out;
    }

    InfantryUnit* shared_ = nullptr;

    std::vector<DrawnPiece> recorded_;

  private:
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<SoldierRecordedDraws*>(context);
        const Renderer& r = *gRenderer;
        const Matrix& m = r.Current();
        auto carry = [&](const float* p) {
            std::array<float, 3> out{};
            for (int c = 0; c < 3; ++c)
                out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
            return out;
        };
        DrawnPiece piece;
        piece.kind = call.kind;
        piece.vertices = call.vertices;
        piece.texture = r.CurrentTexture();
        piece.culling = r.backFaceCulling;
        piece.first = {call.positions[0], call.positions[1], call.positions[2]};
        piece.origin = {m.m[3][0], m.m[3][1], m.m[3][2]};
        piece.scale = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
        for (int i = 0; i < call.vertices; ++i) {
            piece.corners.push_back(carry(call.positions + 3 * i));
            piece.local.push_back(
                {call.positions[3 * i], call.positions[3 * i + 1], call.positions[3 * i + 2]});
            if (call.texCoords)
                piece.uv.push_back({call.texCoords[2 * i], call.texCoords[2 * i + 1]});
        }
        self->recorded_.push_back(std::move(piece));
    }
};

TEST_F(SoldierRecordedDraws, ShouldersStandByLevelAndCloserWhenCaptured)
{
    InfantryUnit* unit = Squad();
    struct Case {
        int level;
        bool captured;
        float left, right;
    };
    const Case cases[] = {
        {0, false, -16.7f, 15.5f}, {0, true, -13.5f, 13.5f},  {1, false, -18.5f, 15.5f},
        {1, true, -13.5f, 13.5f},  {2, false, -18.5f, 15.5f}, {2, true, -18.5f, 15.5f},
        {3, false, -18.5f, 15.5f}, {3, true, -18.5f, 15.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 10 + c.captured);
        unit->captured = c.captured ? 1 : 0;
        const auto pieces = DrawFigure(*unit, c.level);
        const DrawnPiece* left = FirstWith(pieces, Slot(*unit, kLeftArm));
        const DrawnPiece* right = FirstWith(pieces, Slot(*unit, kRightArm));
        ASSERT_TRUE(left && right);
        EXPECT_NEAR(left->origin[0], c.left, 1e-4f);
        EXPECT_NEAR(right->origin[0], c.right, 1e-4f);
    }
}

TEST_F(SoldierRecordedDraws, ALeanOfExactlyZeroLeavesTheFrameUntouched)
{
    InfantryUnit* unit = Squad();
    // An entry height that a pivot up to the hips and back could not give back to the bit.
    const float entry = 0.1f;
    for (int level = 0; level <= 6; ++level) {
        SCOPED_TRACE(level);
        unit->figurePose.bodyLean[0] = 0.0f;
        const auto upright = DrawFigure(*unit, level, entry);
        const DrawnPiece* torso = FirstWith(upright, Slot(*unit, kTorso));
        ASSERT_NE(torso, nullptr);
        if (level > 0) {
            // Levels 1 to 6 draw the torso in the placed frame itself.
            EXPECT_EQ(torso->origin[2], entry);
            EXPECT_EQ(torso->origin[0], 0.0f);
        }
        // A lean turns the body about the hips' height, 75 above the soles.
        unit->figurePose.bodyLean[0] = 20.0f;
        const auto leaning = DrawFigure(*unit, level, entry);
        const DrawnPiece* bent = FirstWith(leaning, Slot(*unit, kTorso));
        ASSERT_NE(bent, nullptr);
        if (level > 0) {
            const float a = 20.0f * 3.14159265f / 180.0f;
            EXPECT_NEAR(bent->origin[1], 75.0f * std::sin(a), 1e-3f);
            EXPECT_NEAR(bent->origin[2], entry + 75.0f - 75.0f * std::cos(a), 1e-3f);
        }
    }
}

TEST_F(SoldierRecordedDraws, PoseFlagsLeaveOutTheirParts)
{
    InfantryUnit* unit = Squad();
    PictureResource* leftArm = Slot(*unit, kLeftArm);
    PictureResource* legs = Slot(*unit, kLegs);
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        gPoseLegsHiddenA = gPoseLegsHiddenB = 0;
        const auto whole = DrawFigure(*unit, level);
        ASSERT_GT(CountWith(whole, legs), 0);
        gPoseLegsHiddenB = 1;
        const auto hiddenB = DrawFigure(*unit, level);
        gPoseLegsHiddenB = 0;
        gPoseLegsHiddenA = 1;
        const auto hiddenA = DrawFigure(*unit, level);
        gPoseLegsHiddenA = 0;
        if (level <= 3) {
            // B: torso, pack, headgear and face only; A: the arms and weapon too, no legs.
            ExpectSameCalls(hiddenB, Before(whole, leftArm));
            ExpectSameCalls(hiddenA, Before(whole, legs));
            EXPECT_GT(CountWith(hiddenA, leftArm), 0);
            EXPECT_GT(hiddenA.size(), hiddenB.size());
        } else {
            // Levels 4 and 5 have no arms: either flag leaves torso, helmet and face.
            ExpectSameCalls(hiddenB, Before(whole, legs));
            ExpectSameCalls(hiddenA, Before(whole, legs));
        }
        EXPECT_EQ(CountWith(hiddenA, legs), 0);
        EXPECT_EQ(CountWith(hiddenB, legs), 0);
    }
}

TEST_F(SoldierRecordedDraws, ArmTexturesAndTheLegsTextureAfterTheLeftSki)
{
    InfantryUnit* unit = Squad();
    PictureResource* legs = Slot(*unit, kLegs);
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        gFigureOnSkis = 1;
        const auto pieces = DrawFigure(*unit, level);
        gFigureOnSkis = 0;
        // The ski boards: untextured quads of the board's corner (-4.6, 80, -40.3).
        std::vector<size_t> skis;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].kind == Renderer::ModelPrimitive::Quad && !pieces[i].texture &&
                pieces[i].first == std::array<float, 3>{-4.6f, 80.0f, -40.3f})
                skis.push_back(i);
        if (level == 4) {
            EXPECT_TRUE(skis.empty()) << "no skis below level 3";
            continue;
        }
        ASSERT_EQ(skis.size(), 2u);
        // The left ski's quad and tip, then the right leg in the legs texture again.
        ASSERT_GT(skis[1], skis[0] + 2);
        EXPECT_EQ(pieces[skis[0] + 2].texture, legs);
        // After the right ski the state is the ski's: untextured.
        EXPECT_EQ(pieces.back().texture, nullptr);
        // The board lies level whatever the leg's bend: its corners at one height front to back.
        EXPECT_NEAR(pieces[skis[0]].corners[0][2], pieces[skis[0]].corners[3][2], 1e-3f);
    }

    // The right arm wears its own picture, or the left arm's when the two slots are the same.
    for (int level = 0; level <= 3; ++level) {
        const auto own = DrawFigure(*unit, level);
        EXPECT_GT(CountWith(own, Slot(*unit, kRightArm)), 0) << level;
    }
    ShareArmPicture(*unit);
    for (int level = 0; level <= 3; ++level) {
        const auto same = DrawFigure(*unit, level);
        // The right upper arm (on the +x side) in the left arm's picture.
        const DrawnPiece* right = nullptr;
        for (const DrawnPiece& p : same)
            if (p.texture == Slot(*unit, kLeftArm) && p.origin[0] > 10.0f) {
                right = &p;
                break;
            }
        EXPECT_NE(right, nullptr) << level;
    }
}

TEST_F(SoldierRecordedDraws, CoarseLevelsDropHelmetFlankTextureAndKnees)
{
    InfantryUnit* unit = Squad();
    for (int level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        const auto pieces = DrawFigure(*unit, level);
        EXPECT_GT(CountWith(pieces, Slot(*unit, kTorso)), 0);
        // Levels 4 to 6 wear the torso picture on the flanks.
        EXPECT_EQ(CountWith(pieces, Slot(*unit, kFlank)) > 0, level <= 3);
        // Level 6: the face cone is the whole head.
        EXPECT_EQ(CountWith(pieces, Slot(*unit, kHeadgear)) > 0, level <= 5);
    }

    // Level 5's legs are single cones from the hips: the knees do not bend them and they end
    // 35.6 above the soles.
    PictureResource* legs = Slot(*unit, kLegs);
    auto lowestLeg = [&](const std::vector<DrawnPiece>& pieces) {
        float z = 1e9f;
        for (const DrawnPiece& p : pieces)
            if (p.texture == legs)
                z = std::min(z, p.LowestZ());
        return z;
    };
    const auto straight = DrawFigure(*unit, 5);
    EXPECT_NEAR(lowestLeg(straight), 35.6f, 0.01f);
    unit->figurePose.kneeBendLeft[0] = unit->figurePose.kneeBendRight[0] = -70.0f;
    const auto bent = DrawFigure(*unit, 5);
    ExpectSameCalls(bent, straight);
    // Level 4 still bends them.
    const auto four = DrawFigure(*unit, 4);
    unit->figurePose.kneeBendLeft[0] = unit->figurePose.kneeBendRight[0] = 0.0f;
    const auto fourStraight = DrawFigure(*unit, 4);
    EXPECT_NE(lowestLeg(four), lowestLeg(fourStraight));
    EXPECT_LT(lowestLeg(fourStraight), 1.0f) << "level 4's boots reach the soles";
}

TEST_F(SoldierRecordedDraws, TwoOfThreeMenStandAcrossTheFormationWithoutTheThirdOption)
{
    InfantryUnit* unit = Squad(4);
    ASSERT_EQ(unit->GetFigureGroupCount(), 3);
    game_->SetOption(kOptionThirdSquadMember, 0);
    unit->figureHeightScale[0] = 0.9f;
    unit->figureHeightScale[1] = 1.1f;
    // Coarse: no ground following, the men stand at the unit's height.
    const auto pieces = DrawUnit(*unit, 0.001f);
    const auto men = FigureStarts(pieces, Slot(*unit, kTorso));
    ASSERT_EQ(men.size(), 2u);
    // Group 1 first (at -90 degrees from the formation turn), then group 0 at +90.
    const float expected[2][2] = {{200.0f, 198.8f}, {200.0f, 201.2f}};
    const float scales[2] = {1.1f, 0.9f};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(men[i].origin[0], expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(men[i].origin[1], expected[i][1], 1e-3f) << i;
        EXPECT_NEAR(men[i].scale, kModelScale * scales[i], 1e-6f) << i;
    }

    // With the option on, three men at 0, 120 and -120 degrees.
    game_->SetOption(kOptionThirdSquadMember, 1);
    const auto three = FigureStarts(DrawUnit(*unit, 0.001f), Slot(*unit, kTorso));
    EXPECT_EQ(three.size(), 3u);
    game_->SetOption(kOptionThirdSquadMember, 0);
}

TEST_F(SoldierRecordedDraws, APassengerStandsCloseAndOneFigureOnThePointUnscaled)
{
    InfantryUnit* unit = Squad(4);
    InfantryUnit* carrier = Add(kSquadType, 230.0f, 230.0f, 0.0f);
    unit->carrier = carrier;
    ASSERT_FALSE(unit->FacesRearWhenCarried());
    game_->SetOption(kOptionThirdSquadMember, 0);
    const auto men = FigureStarts(DrawUnit(*unit, 0.001f), Slot(*unit, kTorso));
    ASSERT_EQ(men.size(), 2u);
    const float kDeg = 3.14159265f / 180.0f;
    const float directions[2] = {-90.0f - 150.0f, 90.0f - 150.0f};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(men[i].origin[0], 200.0f + 0.384f * std::cos(directions[i] * kDeg), 1e-3f) << i;
        EXPECT_NEAR(men[i].origin[1], 200.0f + 0.384f * std::sin(directions[i] * kDeg), 1e-3f) << i;
    }
    unit->carrier = nullptr;

    // A unit of one figure stands on its point at the model scale, whatever its group's scale.
    MakeType(0, gInfantryTypeTable.Find(kSquadType)->weapon);
    ASSERT_EQ(unit->GetFigureGroupCount(), 1);
    unit->figureHeightScale[0] = 0.7f;
    unit->figureOffset[0][0] = 3.0f;
    const auto one = FigureStarts(DrawUnit(*unit, 0.001f), Slot(*unit, kTorso));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0].origin[0], 200.0f, 1e-3f);
    EXPECT_NEAR(one[0].origin[1], 200.0f, 1e-3f);
    EXPECT_NEAR(one[0].scale, kModelScale, 1e-6f);
}

TEST_F(SoldierRecordedDraws, TerrainDecidesShadowsGroundFollowingAndLift)
{
    UseSlopedMap();
    InfantryUnit* unit = Squad(4);
    game_->SetOption(kOptionThirdSquadMember, 0);
    PictureResource* shadow = Map().ShadowTexture();
    ASSERT_NE(shadow, nullptr);
    const float h = unit->GetElevation();
    const float north = static_cast<float>(Map().GroundHeight(200.0f, 201.2f));
    ASSERT_GT(north - h, 0.05f) << "the map must rise under the northern man";
    struct Case {
        int terrain;
        bool shadows;
        float lift; // model units
    };
    const Case cases[] = {
        {0, true, 0.0f}, {9, false, 0.0f}, {13, false, 0.0f}, {5, true, 10.0f}, {15, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terrain);
        FillFineType(Map(), c.terrain);
        ASSERT_EQ(unit->GetTerrainType(), c.terrain);
        // Level 1: fine detail.
        const auto pieces = DrawUnit(*unit, 0.008f);
        const auto men = FigureStarts(pieces, Slot(*unit, kTorso));
        ASSERT_EQ(men.size(), 2u);
        // Group 0 stands 1.2 m north, up the slope, when the men follow the ground.
        const float ground = c.shadows ? north : h;
        EXPECT_NEAR(men[1].origin[2], ground + c.lift * kModelScale, 2e-3f);
        EXPECT_EQ(CountWith(pieces, shadow), c.shadows ? 2 : 0);
        // Each shadow follows the ground round its man: on this even slope its corners average
        // to the ground under him, with no drop on this terrain.
        for (const DrawnPiece& p : pieces) {
            if (p.texture != shadow)
                continue;
            float mx = 0.0f, my = 0.0f, mz = 0.0f;
            for (const auto& corner : p.corners) {
                mx += 0.25f * corner[0];
                my += 0.25f * corner[1];
                mz += 0.25f * corner[2];
            }
            EXPECT_NEAR(mz, Map().GroundHeight(mx, my), 0.005f);
        }
    }
}

TEST_F(SoldierRecordedDraws, AFaceOutOfRangeOrWithoutAPictureIsFaceTwo)
{
    InfantryUnit* unit = Squad();
    PictureResource* two = Map().faceTextures[2];
    if (!two)
        GTEST_SKIP() << "the face pictures are not in the program folder";
    // As a vehicle's crew draws its men: the caller sets the face, no range check runs.
    gDrawOnBattlefield = 0;
    for (int face : {25, 16, -3}) {
        gFigureTextureIndex = face;
        for (int level = 0; level <= 6; ++level) {
            const auto pieces = DrawFigure(*unit, level);
            // The face is drawn after the headgear in face two's picture, never the headgear's.
            EXPECT_GT(CountWith(pieces, two), 0) << face << " " << level;
        }
    }
    gFigureTextureIndex = 5;
    EXPECT_EQ(CountWith(DrawFigure(*unit, 0), two), 0);
    EXPECT_GT(CountWith(DrawFigure(*unit, 0), Map().faceTextures[5]), 0);
}

TEST_F(SoldierRecordedDraws, TheRiderTemplateAndCarriedMenHaveNoBase)
{
    InfantryUnit* unit = Squad();
    game_->SetOption(ShowBasesOption, 1);
    auto overlayCalls = [&] {
        recorded_.clear();
        unit->DrawOverlay(5, true, unit->x, unit->y);
        return recorded_.size();
    };
    EXPECT_GT(overlayCalls(), 0u) << "a squad on foot stands on its base";
    InfantryUnit* carrier = Add(kSquadType, 230.0f, 230.0f, 0.0f);
    unit->carrier = carrier;
    EXPECT_EQ(overlayCalls(), 0u) << "carried";
    unit->carrier = nullptr;
    const int32_t type = unit->typeIndex;
    unit->typeIndex = 910;
    EXPECT_EQ(overlayCalls(), 0u) << "the rider template";
    unit->typeIndex = type;
}

} // namespace

TEST_F(SoldierRecordedDraws, ASetDownWeaponHasItsGroupsSizeInFigureUnits)
{
    // The weapon group's length and height are kept in metres; the figure's frame counts 80
    // units to the metre. A mortar (group 4: 1.2 m by 0.8 m) set down beside its crew.
    constexpr uint32_t kMortar = 7;
    ASSERT_EQ(gWeaponTable.Find(kMortar)->group, 4u);
    MakeType(4, kMortar);
    InfantryUnit* unit = Add(kTestType, 200.0f, 200.0f, 90.0f);
    recorded_.clear();
    renderer().PushMatrix();
    renderer().LoadIdentity();
    unit->DrawCarriedWeapon(false, 1);
    renderer().PopMatrix();
    ASSERT_GE(recorded_.size(), 2u);
    const std::vector<std::array<float, 3>>& quad = recorded_.front().corners;
    ASSERT_EQ(quad.size(), 4u);
    auto distance = [](const std::array<float, 3>& p, const std::array<float, 3>& q) {
        return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
    };
    EXPECT_NEAR(distance(quad[0], quad[1]), 1.2f * 80.0f, 1e-3f);
    EXPECT_NEAR(distance(quad[1], quad[2]), 0.8f * 80.0f, 1e-3f);
    // It lies on the ground beside the men: its foot 50 units out, raised by its height less 7.
    EXPECT_NEAR(quad[0][2], 0.8f * 80.0f - 7.0f, 0.51f);
}

namespace {

// The x part of a quad's face normal from its first three corners: its sign tells which way along
// x the quad faces.
float FacingX(const DrawnPiece& quad)
{
    const auto& a = quad.local[0];
    const auto& b = quad.local[1];
    const auto& c = quad.local[2];
    const float e1y = b[1] - a[1], e1z = b[2] - a[2], e2y = c[1] - b[1], e2z = c[2] - b[2];
    return e1y * e2z - e1z * e2y;
}

TEST_F(SoldierRecordedDraws, ALongArmShowsItsPictureFromTheMuzzleOnBothSides)
{
    // The sides of a long arm run along z from the muzzle at 27.9 down by its length L, with depth
    // from -0.577 D to 0.423 D; the picture's first column (u 0.01) lies at the muzzle and its top
    // row (v 0.01) at -0.577 D, on the side at x = 0.7 and on its mirror at x = -0.7 alike, each
    // facing out.
    struct Size {
        uint32_t arm;
        float length, depth;
    };
    const Size sizes[] = {{1, 80.3f, 12.2f}, {2, 87.2f, 14.6f}, {3, 80.3f, 12.2f}, {4, 97.0f, 14.6f},
                          {5, 96.2f, 13.4f}, {6, 97.5f, 14.6f}, {7, 93.7f, 14.6f}, {12, 80.3f, 12.2f}};
    InfantryUnit* unit = Squad(0);
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.arm);
        unit->memberSmallArms[0] = size.arm;
        recorded_.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        renderer().PushMatrix();
        renderer().PushMatrix();
        unit->DrawHeldWeapon(0, true, 0, 0);
        renderer().PopMatrix();
        const std::vector<const DrawnPiece*> sides = FirstTwoTexturedQuads();
        ASSERT_EQ(sides.size(), 2u);
        const float lo = -0.577f * size.depth, hi = 0.423f * size.depth;
        const float top = 27.9f, bottom = 27.9f - size.length;
        float facing[2] = {};
        for (int s = 0; s < 2; ++s) {
            const DrawnPiece& quad = *sides[static_cast<size_t>(s)];
            const float x = s == 0 ? 0.7f : -0.7f;
            for (int i = 0; i < 4; ++i) {
                const auto& c = quad.local[static_cast<size_t>(i)];
                const auto& t = quad.uv[static_cast<size_t>(i)];
                EXPECT_FLOAT_EQ(c[0], x);
                const bool atMuzzle = std::fabs(c[2] - top) < 1e-3f;
                EXPECT_TRUE(atMuzzle || std::fabs(c[2] - bottom) < 1e-3f) << c[2];
                const bool atLow = std::fabs(c[1] - lo) < 1e-3f;
                EXPECT_TRUE(atLow || std::fabs(c[1] - hi) < 1e-3f) << c[1];
                EXPECT_FLOAT_EQ(t[0], atMuzzle ? 0.01f : 0.99f) << "side " << x << " corner " << i;
                EXPECT_FLOAT_EQ(t[1], atLow ? 0.01f : 0.99f) << "side " << x << " corner " << i;
            }
            facing[s] = FacingX(quad) * x;
        }
        EXPECT_NE(facing[0], 0.0f);
        EXPECT_EQ(facing[0] > 0.0f, facing[1] > 0.0f) << "both sides face the same way out";
    }
}

TEST_F(SoldierRecordedDraws, ACarriedWeaponsPictureRunsAlongItsLength)
{
    // The picture of a carried weapon lies along the weapon as a long arm's does: its columns
    // along the length, its rows along the height, the same on each face.
    MakeType(6, 7);
    InfantryUnit* unit = Add(kTestType, 200.0f, 200.0f, 90.0f);
    unit->memberSmallArms[0] = 22;
    const struct {
        bool onFigure;
        int32_t item;
    } rows[] = {{true, 2}, {false, 2}, {true, 1}, {false, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.item) + (row.onFigure ? " on the figure" : " set down"));
        recorded_.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        unit->DrawCarriedWeapon(row.onFigure, row.item);
        renderer().PopMatrix();
        int quads = 0;
        for (const DrawnPiece& quad : recorded_) {
            if (quad.kind != Renderer::ModelPrimitive::Quad || quad.uv.size() != 4)
                continue;
            ++quads;
            // The length is the longer of the quad's two spans in its own frame.
            float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
            for (const auto& c : quad.local) {
                lowX = std::min(lowX, c[0]);
                highX = std::max(highX, c[0]);
                lowY = std::min(lowY, c[1]);
                highY = std::max(highY, c[1]);
            }
            const int along = highX - lowX >= highY - lowY ? 0 : 1;
            for (size_t i = 0; i < 4; ++i)
                for (size_t j = 0; j < 4; ++j) {
                    const auto& a = quad.local[i];
                    const auto& b = quad.local[j];
                    const bool sameAlong = std::fabs(a[along] - b[along]) < 1e-3f;
                    const bool sameAcross = std::fabs(a[1 - along] - b[1 - along]) < 1e-3f;
                    EXPECT_EQ(std::fabs(quad.uv[i][0] - quad.uv[j][0]) < 1e-4f, sameAlong) << i << ", " << j;
                    EXPECT_EQ(std::fabs(quad.uv[i][1] - quad.uv[j][1]) < 1e-4f, sameAcross) << i << ", " << j;
                }
        }
        EXPECT_GE(quads, 2);
        // The two faces: a corner of one takes the picture's place of its twin on the other.
        std::vector<const DrawnPiece*> faces;
        for (const DrawnPiece& quad : recorded_)
            if (quad.kind == Renderer::ModelPrimitive::Quad && quad.uv.size() == 4 && faces.size() < 2)
                faces.push_back(&quad);
        ASSERT_EQ(faces.size(), 2u);
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j)
                if (std::fabs(faces[0]->local[i][0] - faces[1]->local[j][0]) < 1e-3f &&
                    std::fabs(faces[0]->local[i][1] - faces[1]->local[j][1]) < 1e-3f) {
                    EXPECT_FLOAT_EQ(faces[0]->uv[i][0], faces[1]->uv[j][0]);
                    EXPECT_FLOAT_EQ(faces[0]->uv[i][1], faces[1]->uv[j][1]);
                }
    }
}

TEST_F(SoldierRecordedDraws, ATubeWeaponShowsItsPictureFromTheSameEndOnBothSides)
{
    // A tube weapon wears the small arm's first texture on two quads spanning from its length to
    // p2, in the planes x = 1.8 and x = -1.8: seen from either side the picture reads from the same
    // end, so corners at the same height along the tube take the same place in the picture.
    const struct {
        uint32_t arm;
        int32_t kind;
        float p2, length;
    } rows[] = {{33, 4, -3.1f, 87.2f}, {34, 4, 9.0f, 84.0f},  {36, 4, -2.5f, 86.9f},
                {60, 4, 6.1f, 88.1f},  {35, 3, 8.0f, 101.2f}, {12, 3, 8.0f, 87.0f}};
    InfantryUnit* unit = Squad(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arm);
        unit->memberSmallArms[0] = row.arm;
        gHeldWeaponPart = 0;
        recorded_.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        unit->DrawSupportWeapon(true, row.kind, true);
        renderer().PopMatrix();
        const std::vector<const DrawnPiece*> sides = FirstTwoTexturedQuads();
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_FLOAT_EQ(sides[0]->local[0][0], 1.8f);
        EXPECT_FLOAT_EQ(sides[1]->local[0][0], -1.8f);
        for (size_t i = 0; i < 4; ++i) {
            const auto& c = sides[0]->local[i];
            EXPECT_TRUE(std::fabs(c[2] - row.p2) < 1e-3f || std::fabs(c[2] - (row.p2 - row.length)) < 1e-3f)
                << c[2];
            for (size_t j = 0; j < 4; ++j) {
                const auto& d = sides[1]->local[j];
                if (std::fabs(c[1] - d[1]) < 1e-3f && std::fabs(c[2] - d[2]) < 1e-3f) {
                    EXPECT_FLOAT_EQ(sides[0]->uv[i][0], sides[1]->uv[j][0]) << i << ", " << j;
                    EXPECT_FLOAT_EQ(sides[0]->uv[i][1], sides[1]->uv[j][1]) << i << ", " << j;
                }
            }
        }
        EXPECT_NE(FacingX(*sides[0]) * 1.8f, 0.0f);
        EXPECT_EQ(FacingX(*sides[0]) * 1.8f > 0.0f, FacingX(*sides[1]) * -1.8f > 0.0f) << "both face out";
    }
}

} // namespace
