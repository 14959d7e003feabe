#pragma once
// Vehicles drawn through the renderer: the soldier scene (game data, a battle on a flat map, the
// eye a few metres from (200, 200)) with real vehicles and every model-space call recorded with
// the texture, matrix and culling of its moment.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "SoldierFixture.h"
#include "models/FigureDrawState.h"
#include "models/VehicleDrawing.h"
#include "models/VehicleModels.h"
#include "unitkinds/VehicleUnit.h"

struct ModelCallRecord {
    Renderer::ModelPrimitive kind;
    int vertices = 0;
    bool partlyOutside = false;
    const float* positionsAt = nullptr;
    const float* texCoordsAt = nullptr;
    std::vector<float> positions;
    std::vector<float> texCoords;
    PictureResource* texture = nullptr;
    std::array<float, 16> matrix{};
    bool culling = true;
    uint32_t colour = 0;
};

class VehicleDrawFixture : public SoldierFixture {
  protected:
    static constexpr int kPanzerIV = 1;
    static constexpr int kSherman = 20;

    void SetUp() override
    {
        SoldierFixture::SetUp();
        renderer().SetModelCallListener(Listen, this);
    }
    void TearDown() override
    {
        renderer().SetModelCallListener(nullptr, nullptr);
        gModelTextures = nullptr;
        gDrawnVehicle = nullptr;
        SoldierFixture::TearDown();
    }
    // A vehicle of the type standing at the point, set up as a battle does, its pictures loaded.
    VehicleUnit* AddVehicle(int type, int force, float px = 200.0f, float py = 200.0f, float facing = 90.0f)
    {
        auto* v = new VehicleUnit();
        v->InitialiseFromType(type, force, 3, px, py, facing);
        v->InitialiseForType();
        v->active = 1;
        v->spottedLevel = 5;
        battle_->UnitList().Append(v);
        return v;
    }
    static std::array<float, 16> Flat(const Matrix& m)
    {
        std::array<float, 16> out{};
        std::memcpy(out.data(), &m.m[0][0], sizeof(out));
        return out;
    }
    std::array<float, 16> Current() const { return Flat(*gRenderer->currentMatrix); }

    std::vector<ModelCallRecord> recorded;

  private:
    static void Listen(const Renderer::ModelCall& call, void* context)
    {
        auto* self = static_cast<VehicleDrawFixture*>(context);
        Renderer& r = *gRenderer;
        ModelCallRecord rec;
        rec.kind = call.kind;
        rec.vertices = call.vertices;
        rec.partlyOutside = call.partlyOutside;
        rec.positionsAt = call.positions;
        rec.texCoordsAt = call.texCoords;
        rec.positions.assign(call.positions, call.positions + 3 * call.vertices);
        if (call.texCoords)
            rec.texCoords.assign(call.texCoords, call.texCoords + 2 * call.vertices);
        rec.texture = r.currentTexture;
        rec.matrix = Flat(*r.currentMatrix);
        rec.culling = r.backFaceCulling;
        rec.colour = r.currentColor;
        self->recorded.push_back(std::move(rec));
    }
};
