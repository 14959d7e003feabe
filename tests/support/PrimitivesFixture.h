#pragma once
#include <memory>
#include <vector>

#include "framework/PictureResource.h"
#include "support/RendererFixture.h"

// One call that reached a device, copied.
struct RecordedCall {
    const platform::Device3D* device = nullptr;
    platform::PrimitiveKind kind = platform::PrimitiveKind::TriangleList;
    std::vector<ColorVertex> colored;
    std::vector<TexturedVertex> textured;
    int Count() const { return static_cast<int>(colored.empty() ? textured.size() : colored.size()); }
};

// The renderer in a frame with a 90-degree projection over the whole 800 x 600 screen (near 1, far
// 1000), the eye at the origin looking down -z, every device call recorded, and two checkered
// textures at hand.
class PrimitivesFixture : public RendererFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Where a camera-space point lands on the screen.
    float ScreenX(float x, float z) const;
    float ScreenY(float y, float z) const;
    // The calls on the main device (or the pick device) since the last Forget.
    std::vector<RecordedCall> MainCalls() const;
    std::vector<RecordedCall> PickCalls() const;
    void Forget() { calls.clear(); }
    // The frame as it stands, after every queued triangle is drawn.
    std::vector<uint16_t> Frame();
    bool SaveFrame(const char* name);

    std::vector<RecordedCall> calls;
    std::unique_ptr<PictureResource> checker;
    std::unique_ptr<PictureResource> stripes;

  private:
    static void Listen(const Renderer::DeviceCall& call, void* context);
};

// A box of side 2 turned to show three faces, 7 m ahead at x: its sides a textured strip (and a
// coloured one over it unless the caps are textured), its top and bottom fans.
void DrawBox(Renderer& r, float x, bool partlyOutside, PictureResource* sideTexture, bool texturedCaps,
             PictureResource* capTexture);
