#pragma once
#include <array>
#include <vector>

#include "map/SceneFixture.h"
#include "render/Matrix.h"

// The scene fixture with every primitive a pass hands the renderer kept in world coordinates:
// a pass is run on its own with the model matrix cleared, so the current matrix is the object's.
class ScenePassFixture : public SceneFixture {
  protected:
    struct Handed {
        Renderer::ModelPrimitive kind = Renderer::ModelPrimitive::Quad;
        // x, y, z of each corner in world space; u, v when textured.
        std::vector<std::array<float, 3>> corners;
        std::vector<std::array<float, 2>> uv;
        PictureResource* texture = nullptr;
        uint32_t colour = 0;
        bool culling = true;
    };
    void TearDown() override
    {
        renderer().SetModelCallListener(nullptr, nullptr);
        SceneFixture::TearDown();
    }
    // Lays the frame's camera and block visibility, then records what the pass draws.
    void RunPass(void (Battlefield::*pass)())
    {
        Frame();
        handed.clear();
        renderer().LoadIdentity();
        renderer().SetModelCallListener(Keep, this);
        (map().*pass)();
        renderer().SetModelCallListener(nullptr, nullptr);
    }
    void StartRecording()
    {
        handed.clear();
        renderer().LoadIdentity();
        renderer().SetModelCallListener(Keep, this);
    }
    // Records with the current matrix left as it is (the scene camera's after SetUpSceneCamera):
    // corners are then in its space.
    void StartRecordingInPlace()
    {
        handed.clear();
        renderer().SetModelCallListener(Keep, this);
    }
    void StopRecording() { renderer().SetModelCallListener(nullptr, nullptr); }
    int Count(Renderer::ModelPrimitive kind) const
    {
        int n = 0;
        for (const Handed& h : handed)
            n += h.kind == kind;
        return n;
    }
    std::vector<Handed> handed;

  private:
    static void Keep(const Renderer::ModelCall& call, void* context)
    {
        Handed h;
        h.kind = call.kind;
        const float(&m)[4][4] = gRenderer->Current().m;
        for (int i = 0; i < call.vertices; ++i) {
            const float* p = call.positions + 3 * i;
            std::array<float, 3> w{};
            for (int c = 0; c < 3; ++c)
                w[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
            h.corners.push_back(w);
            if (call.texCoords)
                h.uv.push_back({call.texCoords[2 * i], call.texCoords[2 * i + 1]});
        }
        h.texture = gRenderer->CurrentTexture();
        h.colour = gRenderer->CurrentColor() & 0xFFFFFF;
        h.culling = gRenderer->backFaceCulling;
        static_cast<ScenePassFixture*>(context)->handed.push_back(std::move(h));
    }
};
