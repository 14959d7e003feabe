#pragma once
#include <cmath>
#include <vector>

#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "map/GroundMark.h"
#include "map/MapStructure.h"
#include "map/SceneFixture.h"
#include "map/TerrainFeature.h"

// One primitive as the model code handed it to the renderer, with the drawing state of the moment.
struct HandedPrimitive {
    Renderer::ModelPrimitive kind = Renderer::ModelPrimitive::Triangle;
    bool textured = false;
    bool partlyOutside = true;
    // x, y, z, u, v per corner (u, v zero when untextured).
    std::vector<std::array<float, 5>> corners;
    PictureResource* texture = nullptr;
    uint32_t colour = 0;
    float alpha = 1.0f;
    bool culling = true;
    bool sense = true;
    float Z(int i) const { return corners[static_cast<size_t>(i)][2]; }
    float U(int i) const { return corners[static_cast<size_t>(i)][3]; }
    float V(int i) const { return corners[static_cast<size_t>(i)][4]; }
    float TopZ() const
    {
        float top = -1e9f;
        for (const auto& c : corners)
            top = std::max(top, c[2]);
        return top;
    }
    float TopV() const
    {
        float top = -1e9f;
        for (const auto& c : corners)
            top = std::max(top, c[4]);
        return top;
    }
};

// Structures on the flat scene map, drawn after the scene's camera set-up with every primitive
// the models hand over recorded in order.
class StructureFixture : public SceneFixture {
  protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        game().SetOption(kOptionBuildingTransparency, 0);
        battle().weatherCode = 0;
    }
    void TearDown() override
    {
        renderer().SetModelCallListener(nullptr, nullptr);
        SceneFixture::TearDown();
    }

    // A structure of the kind on a square footprint of half-size s round the cell's middle, in the
    // map's list; corners in the order (-, -), (-, +), (+, +), (+, -).
    MapStructure& Add(int kind, int cx, int cy, float s = 4.8f)
    {
        const float x = (static_cast<float>(cx) + 0.5f) * 20.0f, y = (static_cast<float>(cy) + 0.5f) * 20.0f;
        const float corners[4][2] = {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}};
        auto* made = new MapStructure(&map());
        made->Init(kind, 10.0f, 0, corners, false);
        map().Structures()->AddToEnd(made);
        return *made;
    }
    // The camera of a frame at the level, looking at the cell from the south-west, with only the
    // cell's block visible (2 wholly, 1 partly); then recording starts.
    void Prepare(int cx, int cy, int level, uint8_t block = 2)
    {
        Look((static_cast<float>(cx) + 0.5f) * 20.0f - 30.0f, (static_cast<float>(cy) + 0.5f) * 20.0f - 30.0f,
             45.0f, level);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().BlockVisibility().Clear();
        map().BlockVisibility().At<uint8_t>(static_cast<uint32_t>(cx / 4), static_cast<uint32_t>(cy / 4)) =
            block;
        Record();
    }
    void SetLevel(int level)
    {
        map().SetCamera(kAxisSide, map().CameraX(kAxisSide), map().CameraY(kAxisSide),
                        map().CameraHeading(kAxisSide), level);
    }
    void Record()
    {
        handed.clear();
        renderer().SetModelCallListener(
            [](const Renderer::ModelCall& call, void* context) {
                HandedPrimitive p;
                p.kind = call.kind;
                p.textured = call.texCoords != nullptr;
                p.partlyOutside = call.partlyOutside;
                for (int i = 0; i < call.vertices; ++i) {
                    const float* q = call.positions + 3 * i;
                    const float* t = call.texCoords ? call.texCoords + 2 * i : nullptr;
                    p.corners.push_back({q[0], q[1], q[2], t ? t[0] : 0.0f, t ? t[1] : 0.0f});
                }
                p.texture = gRenderer->CurrentTexture();
                p.colour = gRenderer->CurrentColor() & 0xFFFFFF;
                p.alpha = static_cast<float>(gRenderer->CurrentColor() >> 24) / 255.0f;
                p.culling = gRenderer->backFaceCulling;
                p.sense = gRenderer->cullingSense;
                static_cast<StructureFixture*>(context)->handed.push_back(std::move(p));
            },
            this);
    }
    int Count(Renderer::ModelPrimitive kind) const
    {
        int n = 0;
        for (const HandedPrimitive& p : handed)
            n += p.kind == kind;
        return n;
    }
    int CountWith(const PictureResource* texture) const
    {
        int n = 0;
        for (const HandedPrimitive& p : handed)
            n += p.textured && p.texture == texture;
        return n;
    }
    // The renderer's state is back to opaque, culling on, sense normal.
    void ExpectStateRestored() const
    {
        EXPECT_EQ(gRenderer->CurrentColor() >> 24, 255u);
        EXPECT_TRUE(gRenderer->backFaceCulling);
        EXPECT_TRUE(gRenderer->cullingSense);
    }
    std::vector<HandedPrimitive> handed;
};

// A corner's position is the given point and height, to within a hair.
inline void ExpectCorner(const std::array<float, 5>& c, float x, float y, float z, float u, float v)
{
    EXPECT_NEAR(c[0], x, 1e-4f);
    EXPECT_NEAR(c[1], y, 1e-4f);
    EXPECT_NEAR(c[2], z, 1e-4f);
    EXPECT_NEAR(c[3], u, 1e-4f);
    EXPECT_NEAR(c[4], v, 1e-4f);
}
