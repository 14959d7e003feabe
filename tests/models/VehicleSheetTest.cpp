// The vehicles as a person sees them, saved as vehicles.png beside the test binary: each model and
// both distant shapes with the turret at 30 and the gun at 10 degrees on sloping ground with their
// shadows and crews, a knocked-out vehicle, and full and low detail side by side; drawn by the real
// units pass through the project's rasterizer.
#include <vector>

#include "UnitPassFixture.h"
#include "models/FigureDrawState.h"
#include "models/VehicleModelCodes.h"
#include "models/VehicleModels.h"
#include "models/geometry/VehicleModels.h"
#include "support/PngWriter.h"
#include "tests/support/TestRow.h"

namespace {

// A vehicle drawn at a chosen view size (the pass's own from distance otherwise), which notes the
// renderer's state around its draw and where its barrel shows.
class SheetVehicle : public VehicleUnit {
  public:
    float viewSize = 0.0f;
    bool shadowOnly = false;
    bool probeBarrel = false;
    bool barrelOnScreen = false;
    float barrelX = 0.0f, barrelY = 0.0f;
    int stateChanges = 0;
    void Draw(bool partlyOutside, float sizeScale, float passViewSize) override
    {
        Renderer& r = *gRenderer;
        const int depth = r.StackDepth();
        const bool culling = r.backFaceCulling;
        const uint32_t alpha = r.currentColor >> 24;
        if (shadowOnly) {
            // The shadow alone: the footprint of model 102 without the model over it.
            std::copy(geometry::gVehicleModel102.footprint, geometry::gVehicleModel102.footprint + 4,
                      gModelFootprint);
            return;
        }
        VehicleUnit::Draw(partlyOutside, sizeScale, viewSize > 0.0f ? viewSize : passViewSize);
        if (r.StackDepth() != depth || r.backFaceCulling != culling || (r.currentColor >> 24) != alpha)
            ++stateChanges;
        if (probeBarrel && r.pickMode == 0) {
            // Just behind the muzzle on the barrel's axis, in the gun's frame.
            const geometry::MeshModel& m = geometry::VehicleModelForCode(ModelType());
            r.PushMatrix();
            r.RotateZ(gTurretAngle);
            r.Translate(m.pivot[0], m.pivot[1], m.pivot[2]);
            r.RotateX(gGunElevation);
            r.Translate(-m.pivot[0], -m.pivot[1], -m.pivot[2]);
            barrelX = m.pivot[0];
            barrelY = m.muzzle[1] - 0.006f;
            barrelOnScreen = r.ProjectPoint(&barrelX, &barrelY, m.pivot[2], false);
            r.PopMatrix();
        }
    }
};

class VehicleSheet : public UnitPassFixture {
  protected:
    SheetVehicle* Add(int type, float px, float py, float view = 0.0f)
    {
        auto* v = new SheetVehicle();
        v->InitialiseFromType(type, kGermanForce, 3, px, py, 100.0f);
        v->InitialiseForType();
        v->turretAngle = 30.0f;
        v->barrelElevation = 10.0f;
        v->viewSize = view;
        Settle(*v);
        vehicles.push_back(v);
        return v;
    }
    uint16_t PixelOf(float x, float y)
    {
        int32_t sx = 0, sy = 0;
        EXPECT_TRUE(ScreenOf(x, y, Ground(x, y), sx, sy));
        return PixelAt(sx, sy);
    }
    static int Brightness(uint16_t p) { return (p >> 11) * 2 + ((p >> 5) & 63) + (p & 31) * 2; }
    std::vector<SheetVehicle*> vehicles;
};

TEST_F(VehicleSheet, ModelsShapesShadowsAndCrews)
{
    // Ground rising to the north.
    UseMap(20, 20, [](int, int y) { return 10.0f + 0.6f * static_cast<float>(y); });
    battle().inSetup = 0;
    battle().date = 4406;
    view_->battlefield = &map();
    map().SetViewPane(view_);
    map().LoadGraphics();
    map().LoadSoldierTextures();
    map().LoadUnitPictures(0);
    map().LoadUnitPictures(5);
    game().SetOption(ShowBasesOption, 0);
    // No bases: in battle they lie over the shadows.
    game().SetOption(HidePlayAidsOption, 1);
    // Two families drawn far away as the two shapes.
    VehicleNameRecord& turreted = TestRow(gVehicleNameTable, 4);
    VehicleNameRecord& hull = TestRow(gVehicleNameTable, 5);
    turreted.shapeClass = 0;
    hull.shapeClass = 1;

    // Three rows: full and low detail of one model, the shadow alone and the wreck; the other six
    // models; the two distant shapes.
    SheetVehicle* full = Add(1, 180.0f, 190.0f, 12.0f);
    full->probeBarrel = true;
    Add(1, 189.0f, 190.0f, 3.0f);
    SheetVehicle* shadow = Add(1, 198.0f, 190.0f);
    shadow->shadowOnly = true;
    SheetVehicle* wreck = Add(1, 207.0f, 190.0f);
    wreck->active = 0;
    wreck->bailedOut = 1;
    const int kModels[6] = {2, 20, 21, 22, 23, 24};
    for (int i = 0; i < 6; ++i)
        Add(kModels[i], 176.0f + 9.0f * static_cast<float>(i), 203.0f);
    Add(4, 185.0f, 216.0f, 1.5f);
    Add(5, 203.0f, 216.0f, 1.5f);

    Look(194.0f, 165.0f, 90.0f, 2);
    const int depth = gRenderer->StackDepth();
    DrawView();
    EXPECT_EQ(gRenderer->StackDepth(), depth);
    EXPECT_TRUE(gRenderer->backFaceCulling);
    EXPECT_EQ(gRenderer->currentColor >> 24, 255u);
    for (SheetVehicle* v : vehicles)
        EXPECT_EQ(v->stateChanges, 0);

    const platform::Surface565& f = app().Frame();
    std::vector<uint16_t> sheet;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            sheet.push_back(
                f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x)]);
    EXPECT_TRUE(WritePng565("vehicles.png", sheet.data(), 800, 600, 800));

    // The shadow is darker than the ground beside it in every channel: black laid over the ground.
    const uint16_t shade = PixelOf(shadow->x, shadow->y), ground = PixelOf(shadow->x - 4.0f, shadow->y);
    EXPECT_LT(Brightness(shade), Brightness(ground));
    EXPECT_LE(shade >> 11, ground >> 11);
    EXPECT_LE((shade >> 5) & 63, (ground >> 5) & 63);
    EXPECT_LE(shade & 31, ground & 31);

    // The barrel's axis point lands on the barrel: turned away, the pixel there shows something else.
    ASSERT_TRUE(full->barrelOnScreen);
    const int32_t bx = static_cast<int32_t>(full->barrelX), by = static_cast<int32_t>(full->barrelY);
    const uint16_t onBarrel = PixelAt(bx, by);
    full->turretAngle = 150.0f;
    full->probeBarrel = false;
    DrawView();
    EXPECT_NE(PixelAt(bx, by), onBarrel);

    turreted.shapeClass = -1;
    hull.shapeClass = -1;
    game().SetOption(HidePlayAidsOption, 0);
}

} // namespace
