// A vehicle's draw: the look by visible status, the distant shapes and the detail by view size,
// the crew in the hatches, the smoke column and the shadow.
#include <algorithm>
#include <cmath>
#include <vector>

#include "VehicleFixture.h"
#include "models/geometry/VehicleModels.h"
#include "shell/GameOptions.h"
#include "tests/support/TestRow.h"
#include "units/GameDataTables.h"

namespace {

class VehicleDrawing : public VehicleDrawFixture {
  protected:
    // An enemy Sherman whose believed types are told apart.
    VehicleUnit* Enemy()
    {
        VehicleUnit* v = AddVehicle(kSherman, kUsForce);
        v->believedType[0] = 21;
        v->believedType[1] = 22;
        v->believedType[2] = 431;
        return v;
    }
    void Draw(VehicleUnit& v, float viewSize)
    {
        recorded.clear();
        const int depth = renderer().StackDepth();
        v.Draw(true, 1.0f, viewSize);
        EXPECT_EQ(renderer().StackDepth(), depth);
        EXPECT_TRUE(renderer().backFaceCulling);
    }
    bool DrewModel(const geometry::MeshModel& m) const
    {
        for (const ModelCallRecord& c : recorded)
            if (c.positionsAt == m.positions + 3 * m.runs[1].first)
                return true;
        return false;
    }
};

TEST_F(VehicleDrawing, LookByVisibleStatus)
{
    VehicleUnit* v = Enemy();
    v->turretAngle = 40.0f;
    v->barrelElevation = 7.0f;
    v->randomOffsets[0] = -9.0f;
    v->randomOffsets[1] = 6.0f;
    struct Case {
        int status;
        int type;
        int set;
        float turret, elevation;
    } cases[] = {{5, kSherman, 3, 40.0f, 7.0f}, {4, 21, 2, 40.0f, 7.0f}, {3, 22, 1, 40.0f, 7.0f},
                 {2, 431, 0, 40.0f, 7.0f},      {1, 431, 0, 0.0f, 0.0f}, {0, 431, 0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        v->spottedLevel = c.status;
        const VehicleDrawChoice choice = ChooseVehicleDrawing(*v);
        EXPECT_EQ(choice.drawnType, c.type) << c.status;
        EXPECT_EQ(choice.textureSet, c.set) << c.status;
        EXPECT_EQ(choice.turretAngle, c.turret) << c.status;
        EXPECT_EQ(choice.gunElevation, c.elevation) << c.status;
        EXPECT_EQ(choice.turretTilt, 0.0f) << c.status;
    }
    EXPECT_EQ(VehicleTextureVariant(3), 0);
    EXPECT_EQ(VehicleTextureVariant(0), 3);

    // Out of action: the resting pose, a third of it for a low resting gun, the skew only once
    // the crew is out.
    v->spottedLevel = 5;
    v->active = 0;
    EXPECT_EQ(ChooseVehicleDrawing(*v).gunElevation, -9.0f);
    EXPECT_EQ(ChooseVehicleDrawing(*v).turretTilt, 0.0f);
    v->bailedOut = 1;
    EXPECT_EQ(ChooseVehicleDrawing(*v).turretTilt, 6.0f);
    VehicleTypeRecord& own = TestRow(gVehicleTypeTable, kSherman);
    const uint32_t flags = own.flags;
    own.flags |= 0x200000;
    EXPECT_EQ(ChooseVehicleDrawing(*v).gunElevation, -3.0f);
    own.flags = flags;
    v->spottedLevel = 1;
    EXPECT_EQ(ChooseVehicleDrawing(*v).turretTilt, 0.0f);
}

TEST_F(VehicleDrawing, DistantShapeOrModelByViewSize)
{
    VehicleUnit* v = Enemy();
    VehicleNameRecord& family = TestRow(gVehicleNameTable, static_cast<int32_t>(v->identityCode));
    const int8_t kept = family.shapeClass;
    family.shapeClass = 0;
    const auto& turreted = geometry::gGenericTurretVehicle;
    v->spottedLevel = 4;
    Draw(*v, 1.99f);
    EXPECT_TRUE(DrewModel(turreted));
    EXPECT_EQ(gModelFootprint[0], kNoFootprint);
    Draw(*v, 2.0f);
    EXPECT_FALSE(DrewModel(turreted));
    EXPECT_NE(gModelFootprint[0], kNoFootprint);
    EXPECT_EQ(gModelLowDetail, 1);
    Draw(*v, 5.0f);
    EXPECT_EQ(gModelLowDetail, 0);
    Draw(*v, 4.99f);
    EXPECT_EQ(gModelLowDetail, 1);
    family.shapeClass = 1;
    Draw(*v, 1.0f);
    EXPECT_EQ(recorded.size(), static_cast<size_t>(geometry::gGenericHullVehicle.runCount + 1));
    // Hardly seen: never a distant shape.
    for (int status : {0, 1, 2}) {
        v->spottedLevel = status;
        Draw(*v, 1.0f);
        EXPECT_NE(gModelFootprint[0], kNoFootprint) << status;
    }
    family.shapeClass = kept;

    // The model code of the drawn type picks the model; 225 leaves no footprint.
    VehicleTypeRecord& generic = TestRow(gVehicleTypeTable, 431);
    const uint32_t code = generic.modelCode;
    struct Case {
        uint32_t code;
        const geometry::MeshModel* model;
    } cases[] = {{131, &geometry::gVehicleModel126}, {129, &geometry::gVehicleModel128},
                 {130, &geometry::gVehicleModel128}, {0, &geometry::gVehicleModel102},
                 {999, &geometry::gVehicleModel102}, {225, &geometry::gVehicleModel225}};
    for (const Case& c : cases) {
        generic.modelCode = c.code;
        Draw(*v, 6.0f);
        EXPECT_TRUE(DrewModel(*c.model)) << c.code;
        const float wanted = c.code == 225 ? kNoFootprint : c.model->footprint[0];
        EXPECT_EQ(gModelFootprint[0], wanted) << c.code;
    }
    generic.modelCode = code;
}

TEST_F(VehicleDrawing, CrewInTheHatches)
{
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce);
    VehiclePartRecord record{};
    record.crewPositions = 3; // more than the record's two positions: counts as two
    record.positionKind[0] = 0;
    record.positionKind[1] = 9;
    v->animationPhases[0] = 3999;
    v->animationPhases[1] = 4500;
    CrewFigure figures[2];
    v->buttonedUp = 0;
    ASSERT_EQ(PlanCrewFigures(*v, 5, record, figures), 2);
    EXPECT_TRUE(figures[0].turns);
    EXPECT_FALSE(figures[0].lowered);
    EXPECT_EQ(figures[0].poseAngle, -35.0f);
    EXPECT_FALSE(figures[1].turns);
    EXPECT_FALSE(figures[1].lowered);
    EXPECT_NEAR(figures[1].poseAngle, 0.0f, 1e-4f);
    // Buttoned up, or barely seen: only kinds 4 and above, 4, 5 and 9 lowered.
    for (int status : {5, 2}) {
        v->buttonedUp = status == 5 ? 1 : 0;
        ASSERT_EQ(PlanCrewFigures(*v, status, record, figures), 1) << status;
        EXPECT_EQ(figures[0].kind, 9);
        EXPECT_TRUE(figures[0].lowered);
    }
    record.positionKind[0] = 4;
    v->buttonedUp = 1;
    EXPECT_EQ(PlanCrewFigures(*v, 5, record, figures), 2);
    EXPECT_TRUE(figures[0].lowered && figures[0].turns);
    // Fewer men than places.
    v->casualties = v->Type().crew - 1;
    EXPECT_EQ(PlanCrewFigures(*v, 5, record, figures), 1);
    v->casualties = v->Type().crew;
    EXPECT_EQ(PlanCrewFigures(*v, 5, record, figures), 0);

    struct Pose {
        int32_t timer;
        float angle;
    } poses[] = {{0, -35.0f},   {3999, -35.0f}, {4000, -35.0f}, {4500, 0.0f},
                 {5000, 35.0f}, {8999, 35.0f},  {9000, 35.0f},  {9999, -34.93f}};
    for (const Pose& p : poses)
        EXPECT_NEAR(CrewPoseAngle(p.timer), p.angle, 1e-3f) << p.timer;

    // Out of action no man is drawn.
    v->casualties = 0;
    v->buttonedUp = 0;
    gFigureTextureIndex = -1;
    v->active = 0;
    Draw(*v, 8.0f);
    EXPECT_EQ(gFigureTextureIndex, -1);
    v->active = 1;
    Draw(*v, 8.0f);
    EXPECT_NE(gFigureTextureIndex, -1);
}

TEST_F(VehicleDrawing, CrewFiguresTurnWithTheTurretAndSinkWhenButtonedUp)
{
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce);
    const int32_t code = v->ModelType();
    VehiclePartRecord& record = TestRow(gVehiclePartTable, code);
    const VehiclePartRecord kept = record;
    record.crewPositions = 1;
    const float place[6] = {1.0f, 0.5f, 1.5f, 0.0f, 0.0f, 0.0f};
    std::copy(place, place + 6, record.position);
    // Where the figure's first piece is drawn (the translation of its matrix), under an identity
    // model frame.
    auto firstPiece = [&](int32_t kind, bool buttonedUp, float turret) {
        record.positionKind[0] = kind;
        v->buttonedUp = buttonedUp ? 1 : 0;
        gTurretAngle = turret;
        recorded.clear();
        renderer().PushMatrix();
        renderer().LoadIdentity();
        const int depth = renderer().StackDepth();
        v->DrawCrewFigures(5, v->typeIndex, true, 0.5f);
        EXPECT_EQ(renderer().StackDepth(), depth);
        renderer().PopMatrix();
        std::array<float, 3> t{};
        if (!recorded.empty())
            t = {recorded[0].matrix[12], recorded[0].matrix[13], recorded[0].matrix[14]};
        return std::make_pair(recorded.size(), t);
    };
    // Kind 9 open and buttoned up: the same man, lowered by 0.013 model units.
    const auto open = firstPiece(9, false, 0.0f), shut = firstPiece(9, true, 0.0f);
    ASSERT_GT(open.first, 0u);
    ASSERT_GT(shut.first, 0u);
    EXPECT_NEAR(shut.second[0], open.second[0], 1e-6f);
    EXPECT_NEAR(shut.second[1], open.second[1], 1e-6f);
    EXPECT_NEAR(shut.second[2] - open.second[2], -0.013f, 1e-6f);
    // A hatch position is not drawn buttoned up.
    EXPECT_EQ(firstPiece(0, true, 0.0f).first, 0u);
    // Kind 0 turns with the turret about the pivot (the turret's axis here): a quarter turn takes
    // (x, y) to (-y, x); kind 9 stays with the hull.
    const auto ahead = firstPiece(0, false, 0.0f), across = firstPiece(0, false, 90.0f);
    EXPECT_NEAR(across.second[0], -ahead.second[1], 1e-5f);
    EXPECT_NEAR(across.second[1], ahead.second[0], 1e-5f);
    EXPECT_NEAR(across.second[2], ahead.second[2], 1e-6f);
    const auto hull = firstPiece(9, false, 90.0f);
    EXPECT_NEAR(hull.second[0], open.second[0], 1e-6f);
    EXPECT_NEAR(hull.second[1], open.second[1], 1e-6f);
    record = kept;
    gTurretAngle = 0.0f;
}

TEST_F(VehicleDrawing, SmokeColumnTranslucentOnlyNearTheCameraLowDown)
{
    VehicleUnit* v = AddVehicle(kPanzerIV, kGermanForce);
    v->smoking = 1;
    Battlefield& map = Map();
    struct Case {
        int level;
        int8_t density;
        float cameraDistance;
        bool marker;
        bool translucent;
        bool drawn;
    } cases[] = {
        {0, 1, 79.0f, false, true, true},  {1, 1, 79.0f, false, true, true},
        {2, 1, 79.0f, false, false, true}, {0, 1, 81.0f, false, false, true},
        {0, 2, 159.0f, false, true, true}, {0, 0, 0.0f, false, false, true},
        {0, -1, 79.0f, false, true, true}, {0, 1, 79.0f, true, false, false},
    };
    // The column is the faces drawn with the smoke picture: four faces from low down, standing in
    // the vehicle's own frame from 0.3 of its height up to its height, its half width out.
    map.LoadEffectTextures();
    map.SelectSmokeTexture();
    PictureResource* smoke = renderer().currentTexture;
    ASSERT_NE(smoke, nullptr);
    const float root = std::sqrt(v->Type().size);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level * 1000 + c.density * 10 + (c.marker ? 1 : 0));
        map.SetCamera(kAxisSide, v->x - c.cameraDistance, v->y, 0.0f, c.level);
        game_->SetOption(kOptionSmokeGraphics, c.density);
        map.MarkerEnabled(c.marker);
        renderer().SetAlpha(1.0f);
        Draw(*v, 8.0f);
        std::vector<const ModelCallRecord*> faces;
        for (const ModelCallRecord& rec : recorded)
            if (rec.texture == smoke)
                faces.push_back(&rec);
        EXPECT_EQ(faces.size(), c.drawn ? 4u : 0u);
        for (const ModelCallRecord* face : faces) {
            EXPECT_EQ(face->colour >> 24, c.translucent ? 229u : 255u);
            float half = 0.0f, low = 1e9f, top = -1e9f;
            for (int i = 0; i < face->vertices; ++i) {
                half = std::max(half, std::fabs(face->positions[3 * i]));
                low = std::min(low, face->positions[3 * i + 2]);
                top = std::max(top, face->positions[3 * i + 2]);
            }
            EXPECT_FLOAT_EQ(half, 0.04f * root);
            EXPECT_FLOAT_EQ(top, 0.09f * root) << "flat ground: the height over the highest corner";
            EXPECT_FLOAT_EQ(low, 0.3f * 0.09f * root);
        }
        EXPECT_EQ(renderer().currentColor >> 24, 255u);
    }
    map.MarkerEnabled(false);
}

} // namespace
