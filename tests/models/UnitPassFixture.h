#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/Random.h"
#include "map/SceneFixture.h"
#include "models/UnitDrawing.h"
#include "shell/BattleViewPane.h"
#include "shell/GameOptions.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/AirUnit.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

// A vehicle drawn as a box of its model frame (the vehicle models come with the vehicle drawing):
// the hull is 0.2 model units long.
class BoxVehicle : public VehicleUnit {
  public:
    void Draw(bool, float, float) override
    {
        Renderer& r = *gRenderer;
        r.SetColor(0.35f, 0.4f, 0.3f);
        const float a = 0.1f, b = 0.035f, h = 0.07f;
        r.DrawQuad(-b, -a, h, -b, a, h, b, a, h, b, -a, h);
        r.DrawQuad(b, -a, 0.0f, b, -a, h, b, a, h, b, a, 0.0f);
        r.DrawQuad(-b, -a, 0.0f, -b, -a, h, b, -a, h, b, -a, 0.0f);
        r.DrawQuad(b, a, 0.0f, b, a, h, -b, a, h, -b, a, 0.0f);
        r.DrawQuad(-b, a, 0.0f, -b, a, h, -b, -a, h, -b, -a, 0.0f);
        r.SetColor(0.25f, 0.3f, 0.2f);
        r.DrawQuad(-0.03f, -0.02f, h + 0.03f, -0.03f, 0.12f, h + 0.03f, 0.03f, 0.12f, h + 0.03f, 0.03f,
                   -0.02f, h + 0.03f);
    }
};

// One text the battle screen was asked to draw.
struct DrawnText {
    std::string text;
    int32_t x;
    int32_t y;
    uint8_t rgb[3];
};

// The units pass over a small scene: the game data and the unit kinds, a battle on a flat map drawn
// by the real scene driver into the battle view pane, every text of the battle screen recorded.
class UnitPassFixture : public SceneFixture {
  protected:
    static constexpr int kUsForce = 0;
    static constexpr int kGermanForce = 29;
    static constexpr int kSquadType = 20;
    static constexpr int kSherman = 20;

    void SetUp() override
    {
        SceneFixture::SetUp();
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        UseMap(20, 20, [](int, int) { return 10.0f; });
        SeedRandom(31);
        game().SetLocalSide(0);
        game().SetScreenMode(0);
        game().SetOption(ShowBasesOption, 1);
        game().SetOption(ShowVehiclesOption, 1);
        game().SetOption(ZoomOption, 1);
        battle().inSetup = 0;
        battle().date = 4406;
        map().LoadGraphics();
        map().LoadSoldierTextures();
        map().LoadUnitPictures(0);
        map().LoadUnitPictures(5);
        pane_->SetVisible(false);
        view_ = new BattleViewPane;
        view_->battlefield = &map();
        view_->Place(nullptr, 0, 0, 800, 600);
        map().SetViewPane(view_);
        Look(200.0f, 200.0f, 90.0f, 6);
        Battlefield::SetViewTextListener(NoteText, this);
    }
    void TearDown() override
    {
        Battlefield::SetViewTextListener(nullptr, nullptr);
        map().SetViewPane(nullptr);
        delete view_;
        UnregisterUnitKinds();
        battle().UnitList().RemoveAll(true);
        FreeGameDataTables();
        SceneFixture::TearDown();
    }

    // Units of the local player's side (side byte 1) and of the enemy (side byte 0).
    InfantryUnit* AddSquad(float px, float py, bool own = true, float facing = 90.0f)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(kSquadType, own ? kGermanForce : kUsForce, 3, px, py, facing);
        unit->InitialiseForType();
        Settle(*unit);
        return unit;
    }
    BoxVehicle* AddVehicle(float px, float py, bool own = true, float facing = 90.0f)
    {
        auto* unit = new BoxVehicle();
        unit->InitialiseFromType(own ? 1 : kSherman, own ? kGermanForce : kUsForce, 3, px, py, facing);
        Settle(*unit);
        return unit;
    }
    void Settle(Unit& unit)
    {
        // As a battle sets its units up: the base colour by side.
        unit.ClearTargets();
        unit.active = 1;
        unit.spottedLevel = 5;
        battle().UnitList().Append(&unit);
    }
    // One drawn frame of the view (scene, then the selected unit's lines and the labels).
    void DrawView()
    {
        texts.clear();
        calls.clear();
        ASSERT_TRUE(renderer().BeginFrame());
        view_->Draw();
        device().Flush();
    }
    // Where a map point at the height shows on the screen after the last frame.
    bool ScreenOf(float x, float y, float z, int32_t& sx, int32_t& sy)
    {
        float px = x, py = y;
        const bool inside = gRenderer->ProjectPoint(&px, &py, z, false);
        sx = static_cast<int32_t>(px);
        sy = static_cast<int32_t>(py);
        return inside;
    }
    float Ground(float x, float y) { return static_cast<float>(map().GroundHeight(x, y)); }
    // The unit a click at the screen point picks through the real pick passes.
    Unit* PickAt(int32_t sx, int32_t sy)
    {
        map().MarkerEnabled(true);
        view_->PickAt(sx, sy);
        Unit* hit = map().MarkerUnit();
        map().MarkerEnabled(false);
        return hit;
    }
    // Two pixels of the same colour but for the scene's light (a step or two of each channel).
    static bool NearPixel(uint16_t a, uint16_t b)
    {
        auto close = [](int x, int y, int tolerance) { return x - y <= tolerance && y - x <= tolerance; };
        return close(a >> 11, b >> 11, 2) && close((a >> 5) & 63, (b >> 5) & 63, 4) &&
               close(a & 31, b & 31, 2);
    }
    bool HasText(const std::string& wanted) const
    {
        for (const DrawnText& t : texts)
            if (t.text == wanted)
                return true;
        return false;
    }

    BattleViewPane* view_ = nullptr;
    std::vector<DrawnText> texts;
    // Also draws the recorded texts in the view (the view is not the map's own battle view).
    bool showTexts = false;

  private:
    static void NoteText(const PString& text, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b,
                         void* context)
    {
        auto* self = static_cast<UnitPassFixture*>(context);
        self->texts.push_back(
            {std::string(text.CString(), static_cast<size_t>(text.Length())), x, y, {r, g, b}});
        if (self->showTexts)
            self->view_->DrawTextShadowed(text, x, y, 0, 0, r, g, b, 0, 0, 0, true);
    }
};
