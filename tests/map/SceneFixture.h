#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "framework/Pane.h"
#include "framework/PictureResource.h"
#include "framework/Random.h"
#include "framework/SoundObject.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "map/Wind.h"
#include "shell/Game.h"
#include "support/PngWriter.h"
#include "support/RendererFixture.h"
#include "units/BattleMapFixture.h"

// A sound of the battle-sound lists as the scene sees it: it says when it has finished, counts
// the position updates it is asked for and tells when it is deleted.
class StandInSound : public SoundObject {
  public:
    StandInSound(int* updates, int* deletions) : updates_(updates), deletions_(deletions) {}
    ~StandInSound() override { ++*deletions_; }
    bool IsFinished() override { return finished; }
    void UpdatePosition() override { ++*updates_; }
    bool finished = false;

  private:
    int* updates_;
    int* deletions_;
};

// A battle on a generated map with a Game, drawn by the renderer into a plain 800 x 600 pane
// that stands in for the battle view; every device call of a frame is recorded. Both generators
// and the wind start the same in every test, so a scene draws the same on every run.
class SceneFixture : public RendererFixture {
  protected:
    static constexpr uint32_t kSimulationSeed = 1944;
    static constexpr uint32_t kPresentationSeed = 4711;

    void SetUp() override
    {
        RendererFixture::SetUp();
        SeedRandom(kSimulationSeed);
        gPresentationRandom.Seed(kPresentationSeed);
        gWindGust = gWindGustRate = gWindSwaySin = gTreeSwayRangeSq = 0.0f;
        gWindSwayScale = 1.0f;
        game_ = std::make_unique<Game>();
        game_->SetViewingSide(0);
        pane_ = MakePane(nullptr, 0, 0, 800, 600);
        pane_->SetColour(app().MakePixel(40, 60, 90));
        app().SetFramesPerSecond(30.0f);
        app().SetFrameDelta(33);
        gSceneSoundBeat = 0;
        UseMap(20, 20, [](int, int) { return 10.0f; });
        renderer().SetDeviceCallListener(Listen, this);
    }
    void TearDown() override
    {
        renderer().SetDeviceCallListener(nullptr, nullptr);
        renderer().SetFogEnabled(false);
        field_.reset();
        game_.reset();
        RendererFixture::TearDown();
    }

    // A new current battle on a map of w x h cells whose cell heights the function gives.
    void UseMap(int w, int h, const std::function<float(int, int)>& elevation,
                float heightUnit = Battlefield::kDefaultHeightUnit)
    {
        field_.reset();
        field_ = std::make_unique<BattleMap>(1, 1);
        auto made = std::make_unique<Battlefield>();
        made->SetHeightUnit(heightUnit);
        ASSERT_TRUE(made->Allocate(w, h));
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                made->SetCellSource(x, y, elevation(x, y), 0, 0);
        made->BuildTerrain();
        made->FinishTerrain();
        field_->battle.SetBattlefield(made.release());
        gBattle = &field_->battle;
        gBattle->lightCondition = 1;
        map().SetViewPane(pane_);
        map().LoadSceneTextures();
    }
    Battlefield& map() { return field_->map(); }
    Battle& battle() { return field_->battle; }
    Game& game() { return *game_; }

    void Look(float x, float y, float yawDegrees, int level)
    {
        map().SetCamera(kAxisSide, x, y, yawDegrees * 0.017453292f, level);
        map().InvalidateView();
    }
    // One drawn frame of the scene.
    void Frame()
    {
        calls.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        map().DrawScene();
        device().Flush();
    }
    // The projection's near and far planes as the renderer holds them.
    float NearPlane() const { return -gRenderer->depthOffset / gRenderer->depthScale; }
    float FarPlane() const
    {
        const float n = NearPlane(), s = gRenderer->depthScale;
        return s * n / (s - 1.0f);
    }
    // Device calls drawn with a texture (null: untextured calls).
    int CallsWith(const PictureResource* picture) const
    {
        int n = 0;
        for (const Call& c : calls)
            if (c.texture == (picture ? picture->GetTexture() : nullptr))
                ++n;
        return n;
    }

    struct Call {
        const platform::Texture* texture = nullptr;
        bool picking = false;
        uint32_t colour = 0;
        std::vector<TexturedVertex> textured;
        // The device's fog as the call was drawn.
        bool fog = false;
        uint32_t fogColour = 0;
        float fogStart = 0.0f, fogEnd = 0.0f;
    };
    std::vector<Call> calls;
    Pane* pane_ = nullptr;

  private:
    static void Listen(const Renderer::DeviceCall& call, void* context)
    {
        Call c;
        c.picking = call.device == gRenderer->pickDevice.get();
        const platform::RenderState& state = call.device->State();
        c.fog = state.fog;
        c.fogColour = state.fogColor & 0xFFFFFF;
        c.fogStart = state.fogStart;
        c.fogEnd = state.fogEnd;
        if (call.textured) {
            c.texture = call.device->State().texture;
            c.textured.assign(call.textured, call.textured + call.count);
        } else if (call.colored) {
            c.colour = call.colored[0].color & 0xFFFFFF;
        }
        static_cast<SceneFixture*>(context)->calls.push_back(std::move(c));
    }

    std::unique_ptr<Game> game_;
    std::unique_ptr<BattleMap> field_;
};
