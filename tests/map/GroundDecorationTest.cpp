#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/SceneFixture.h"
#include "shell/GameOptions.h"

namespace {

// A 40 x 40 map in bands of ground that decorations grow on: grass, brush, rough ground, a wood,
// fields.
class GroundDecorationTest : public SceneFixture {
  protected:
    void MakeGround()
    {
        auto* made = new Battlefield();
        ASSERT_TRUE(made->Allocate(40, 40));
        static constexpr uint8_t kCodes[8] = {0, 23, 24, 25, 21, 20, 0, 2};
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                made->SetCellSource(x, y, 10.0f + 0.2f * y, kCodes[(x / 5) % 8], 0);
        made->BuildTerrain();
        made->FinishTerrain();
        battle().SetBattlefield(made);
        map().SetViewPane(pane_);
    }
    void ChooseAll(RandomStream& random)
    {
        for (int x = 0; x < map().Width(); ++x)
            for (int y = 0; y < map().Height(); ++y)
                map().ChooseBlockDecoration(x, y, random);
    }
    std::string SlotsOf(int x, int y)
    {
        std::string s;
        for (int k = 0; k < kDecorationSlotCount; ++k) {
            const DecorationSlot d = map().DecorationSlotAt(x, y, k);
            s += std::to_string(d.kindAndVariant) + "," + std::to_string(d.xOffset) + "," +
                 std::to_string(d.yOffset) + "," + std::to_string(d.heading) + "," + std::to_string(d.size) +
                 "," + std::to_string(d.baseHeight) + ";";
        }
        return s;
    }
    void BeginPassFrame(int level)
    {
        Look(400.0f, 400.0f, 90.0f, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        Array2D& blocks = map().BlockVisibility();
        for (uint32_t bx = 0; bx < 10; ++bx)
            for (uint32_t by = 0; by < 10; ++by)
                if (blocks.InBounds(bx, by))
                    blocks.At<uint8_t>(bx, by) = 2;
        calls.clear();
    }
};

TEST_F(GroundDecorationTest, FilledSlotsComeFirstInDrawingOrder)
{
    MakeGround();
    RandomStream random(77);
    ChooseAll(random);
    int filled = 0;
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y) {
            bool seenEmpty = false;
            for (int k = 0; k < kDecorationSlotCount; ++k) {
                const DecorationSlot a = map().DecorationSlotAt(x, y, k);
                if (a.IsEmpty()) {
                    seenEmpty = true;
                    continue;
                }
                ++filled;
                ASSERT_FALSE(seenEmpty) << x << "," << y << " slot " << k;
                ASSERT_LT(a.Kind(), kDecorationKindCount);
                ASSERT_LT(a.Variant(), gDecorationKinds[a.Kind()].variants);
                ASSERT_LT(a.heading, 180);
                if (k + 1 == kDecorationSlotCount)
                    continue;
                const DecorationSlot b = map().DecorationSlotAt(x, y, k + 1);
                if (b.IsEmpty())
                    continue;
                const float ra = gDecorationKinds[a.Kind()].rangeFraction,
                            rb = gDecorationKinds[b.Kind()].rangeFraction;
                ASSERT_GE(ra, rb);
                if (ra == rb) {
                    ASSERT_LE(a.Kind(), b.Kind());
                    if (a.Kind() == b.Kind()) {
                        ASSERT_LE(a.Variant(), b.Variant());
                    }
                }
            }
        }
    }
    EXPECT_GT(filled, 1000);
}

TEST_F(GroundDecorationTest, LeastModelDetailGivesEveryDecorationItsFirstVariant)
{
    MakeGround();
    for (int detail : {0, 2}) {
        game().SetModelDetail(detail);
        RandomStream random(5);
        ChooseAll(random);
        int nonZero = 0;
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                for (int k = 0; k < kDecorationSlotCount; ++k) {
                    const DecorationSlot slot = map().DecorationSlotAt(x, y, k);
                    nonZero += !slot.IsEmpty() && slot.Variant() != 0;
                }
        if (detail == 2) {
            EXPECT_EQ(nonZero, 0);
        } else {
            EXPECT_GT(nonZero, 0);
        }
    }
}

TEST_F(GroundDecorationTest, RadiusAndSlotsFollowTheOption)
{
    EXPECT_EQ(Battlefield::DecorationRadius(4, 16), 256);
    EXPECT_EQ(Battlefield::DecorationRadius(1, 1), 19);
    EXPECT_EQ(Battlefield::DecorationRadius(2, 4), 64);
    EXPECT_EQ(Battlefield::DecorationRadius(3, 2), 63);
    EXPECT_EQ(Battlefield::DecorationRadius(0, 16), 0);
    EXPECT_EQ(Battlefield::DecorationSlotLimit(1), 5);
    EXPECT_EQ(Battlefield::DecorationSlotLimit(4), 20);
}

TEST_F(GroundDecorationTest, ACellWhoseFirstSlotIsEmptyDrawsNothing)
{
    MakeGround();
    map().LoadGraphics();
    game().SetOption(kOptionTerrainElements, 4);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            for (int k = 0; k < kDecorationSlotCount; ++k)
                map().SetDecorationSlot(x, y, k, DecorationSlot{});
    DecorationSlot grass;
    grass.kindAndVariant = 4; // a tall kind seen up to level 6
    grass.xOffset = grass.yOffset = 128;
    map().SetDecorationSlot(20, 20, 1, grass);
    BeginPassFrame(2);
    map().DrawGroundDecorations();
    EXPECT_TRUE(calls.empty());

    map().SetDecorationSlot(20, 20, 0, grass);
    BeginPassFrame(2);
    map().DrawGroundDecorations();
    // Two slots of a crossed kind: two quads each.
    EXPECT_EQ(calls.size(), 4u);

    // The state byte is slot 0's kind: clearing it empties the cell.
    map().ClearCellDecorationAt(410.0f, 410.0f);
    BeginPassFrame(2);
    map().DrawGroundDecorations();
    EXPECT_TRUE(calls.empty());

    game().SetOption(kOptionTerrainElements, 0);
    map().SetDecorationSlot(20, 20, 0, grass);
    BeginPassFrame(2);
    map().DrawGroundDecorations();
    EXPECT_TRUE(calls.empty());
}

// Each decoration is an upright quad h high, h = height x (1 - (0.5 - size byte x 0.003922) x
// size variation), half as wide as its base times the width factor; the base is h near the
// camera and 2h from a fifth of the kind's squared reach on, where the next slot is left out.
TEST_F(GroundDecorationTest, QuadsAreSizedByTheirKindAndDoubledFarAway)
{
    MakeGround();
    map().LoadGraphics();
    game().SetOption(kOptionTerrainElements, 1);
    game().SetOption(ZoomOption, 1);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            for (int k = 0; k < kDecorationSlotCount; ++k)
                map().SetDecorationSlot(x, y, k, DecorationSlot{});
    // Kind 4: height 1.5, width factor 0.5, size variation 0.6, crossed, reach the whole radius.
    DecorationSlot tall, short_;
    tall.kindAndVariant = short_.kindAndVariant = 4;
    tall.size = 255;
    short_.size = 0;
    // The camera stands in cell (20, 20); the radius is 19 cells, so cell (29, 20) (81 > 0.2 x
    // 361) is far and cell (20, 20) near.
    for (int x : {20, 29}) {
        map().SetDecorationSlot(x, 20, 0, tall);
        map().SetDecorationSlot(x, 20, 1, short_);
    }
    struct Quad {
        float corners[4][5];
    };
    std::vector<Quad> quads;
    renderer().SetModelCallListener(
        [](const Renderer::ModelCall& call, void* context) {
            if (call.vertices != 4 || !call.texCoords)
                return;
            Quad q{};
            for (int i = 0; i < 4; ++i) {
                for (int c = 0; c < 3; ++c)
                    q.corners[i][c] = call.positions[3 * i + c];
                q.corners[i][3] = call.texCoords[2 * i];
                q.corners[i][4] = call.texCoords[2 * i + 1];
            }
            static_cast<std::vector<Quad>*>(context)->push_back(q);
        },
        &quads);
    BeginPassFrame(2);
    map().DrawGroundDecorations();
    renderer().SetModelCallListener(nullptr, nullptr);

    const float hTall = 1.5f * (1.0f - (0.5f - 255 * 0.003922f) * 0.6f);
    const float hShort = 1.5f * (1.0f - 0.5f * 0.6f);
    // Near: both slots, two quads each, half width h x 0.5. Far: the first slot only, half
    // width 2h x 0.5, still h high.
    const struct {
        float h, hw;
    } expected[] = {{hTall, 0.5f * hTall},   {hTall, 0.5f * hTall}, {hShort, 0.5f * hShort},
                    {hShort, 0.5f * hShort}, {hTall, hTall},        {hTall, hTall}};
    ASSERT_EQ(quads.size(), 6u);
    for (size_t q = 0; q < 6; ++q) {
        const float h = expected[q].h, hw = expected[q].hw;
        const float want[4][5] = {{-hw, 0, 0, 0.012f, 0.012f},
                                  {-hw, 0, h, 0.012f, 0.988f},
                                  {hw, 0, h, 0.988f, 0.988f},
                                  {hw, 0, 0, 0.988f, 0.012f}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 5; ++c)
                EXPECT_NEAR(quads[q].corners[i][c], want[i][c], 1e-4f) << "quad " << q << " corner " << i;
    }
}

TEST_F(GroundDecorationTest, AStructureHitRedecoratesItsCellTheSameWayEveryReplay)
{
    MakeGround();
    RandomStream random(3);
    ChooseAll(random);
    // Each playing seeds the game's generator with the hit's point (trunc(105.3 + 47.9) = 153)
    // and chooses the cell from it: the same rubble and the same generator after every replay,
    // whatever was drawn before it.
    gRandom.Seed(12345);
    map().HitStructureAt(105.3f, 47.9f, 10);
    const std::string first = SlotsOf(5, 2);
    const uint32_t after = gRandom.State();
    map().ChooseBlockDecoration(5, 2, random);
    gRandom.Seed(777);
    map().HitStructureAt(105.3f, 47.9f, 10);
    EXPECT_EQ(SlotsOf(5, 2), first);
    EXPECT_EQ(gRandom.State(), after);
    RandomStream fromPoint(153);
    map().ChooseBlockDecoration(5, 2, fromPoint);
    EXPECT_EQ(SlotsOf(5, 2), first);
    EXPECT_EQ(fromPoint.State(), after);
    // A hit point off the map leaves every cell alone, and seeds the generator all the same.
    const std::string cornerCell = SlotsOf(39, 39);
    map().HitStructureAt(-30.0f, 900.0f, 10);
    EXPECT_EQ(gRandom.State(), 870u);
    map().HitStructureAt(900.0f, 10.0f, 10);
    EXPECT_EQ(gRandom.State(), 910u);
    map().HitStructureAt(NAN, 10.0f, 10);
    EXPECT_EQ(SlotsOf(39, 39), cornerCell);
}

} // namespace
