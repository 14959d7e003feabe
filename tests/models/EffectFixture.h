#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "UnitPassFixture.h"
#include "battle/Battle.h"
#include "framework/Random.h"
#include "models/BattleEffect.h"
#include "models/SphereMesh.h"
#include "render/Renderer.h"
#include "tests/support/TestRow.h"

// One primitive as an effect handed it to the renderer: its corners in the space the frame was
// begun in (the tests begin with the identity, so world space), and the drawing state of the
// moment.
struct EffectPrimitive {
    Renderer::ModelPrimitive kind = Renderer::ModelPrimitive::Triangle;
    bool textured = false;
    std::vector<std::array<float, 3>> corners;
    PictureResource* texture = nullptr;
    uint32_t colour = 0;
    float alpha = 1.0f;
    bool culling = true;
    bool nearTest = true;
    bool partlyOutside = true;
    float CentreX() const { return Mean(0); }
    float CentreY() const { return Mean(1); }
    float CentreZ() const { return Mean(2); }
    float Mean(int axis) const
    {
        float s = 0.0f;
        for (const auto& c : corners)
            s += c[static_cast<size_t>(axis)];
        return corners.empty() ? 0.0f : s / static_cast<float>(corners.size());
    }
};

// The renderer's state that every effect must leave as it found it.
struct DrawState {
    int depth = 0;
    bool culling = true;
    bool nearTest = true;
    uint32_t alphaByte = 255;
    bool operator==(const DrawState& o) const
    {
        return depth == o.depth && culling == o.culling && nearTest == o.nearTest && alphaByte == o.alphaByte;
    }
};

// Effects and weapon fire drawn on the units pass's scene, every primitive recorded with its
// corners carried through the current matrix.
class EffectFixture : public UnitPassFixture {
  protected:
    static constexpr int kTestType = 700;
    static constexpr int kTestWeapon = 150;

    void TearDown() override
    {
        renderer().SetModelCallListener(nullptr, nullptr);
        UnitPassFixture::TearDown();
    }

    // The 800 x 600 frame's pixels, row by row.
    std::vector<uint16_t> Pixels()
    {
        std::vector<uint16_t> out;
        const platform::Surface565& f = app().Frame();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                out.push_back(
                    f.pixels[static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x)]);
        return out;
    }

    // Begins a frame whose matrix is the identity: what the effects hand over is in world space.
    void BeginWorldFrame()
    {
        ASSERT_TRUE(renderer().BeginFrame());
        renderer().LoadIdentity();
        Record();
    }
    void Record()
    {
        drawn.clear();
        renderer().SetModelCallListener(
            [](const Renderer::ModelCall& call, void* context) {
                const Renderer& r = *gRenderer;
                const Matrix& m = r.Current();
                EffectPrimitive p;
                p.kind = call.kind;
                p.textured = call.texCoords != nullptr;
                for (int i = 0; i < call.vertices; ++i) {
                    const float* q = call.positions + 3 * i;
                    std::array<float, 3> w{};
                    for (int c = 0; c < 3; ++c)
                        w[static_cast<size_t>(c)] =
                            q[0] * m.m[0][c] + q[1] * m.m[1][c] + q[2] * m.m[2][c] + m.m[3][c];
                    p.corners.push_back(w);
                }
                p.texture = r.CurrentTexture();
                p.colour = r.CurrentColor() & 0xFFFFFF;
                p.alpha = static_cast<float>(r.CurrentColor() >> 24) / 255.0f;
                p.culling = r.backFaceCulling;
                p.nearTest = r.nearTest;
                p.partlyOutside = call.partlyOutside;
                static_cast<EffectFixture*>(context)->drawn.push_back(std::move(p));
            },
            this);
    }
    void SetLevel(int level)
    {
        map().SetCamera(kAxisSide, map().CameraX(kAxisSide), map().CameraY(kAxisSide),
                        map().CameraHeading(kAxisSide), level);
    }
    static DrawState StateNow()
    {
        const Renderer& r = *gRenderer;
        return {r.StackDepth(), r.backFaceCulling, r.nearTest, r.CurrentColor() >> 24};
    }

    // An infantry unit of the test type whose weapon is a copy of a gun with the kind and size
    // figure given; the unit stands at (200, 200) facing north.
    InfantryUnit* ArmedUnit(uint32_t weaponKind, int32_t sizeFigure, float timer)
    {
        WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon);
        std::memcpy(&w, gWeaponTable.Find(4), sizeof w);
        w.kind = weaponKind;
        w.sizeFigure = sizeFigure;
        InfantryTypeRecord& t = TestRow(gInfantryTypeTable, kTestType);
        std::memcpy(&t, gInfantryTypeTable.Find(kSquadType), sizeof t);
        t.weapon = kTestWeapon;
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(kTestType, kGermanForce, 3, 200.0f, 200.0f, 90.0f);
        unit->InitialiseForType();
        Settle(*unit);
        unit->secondCountdown = timer;
        return unit;
    }

    std::vector<EffectPrimitive> drawn;
};
