#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "battle/Battle.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "models/FigureDrawState.h"
#include "shell/Game.h"
#include "shell/GameOptions.h"
#include "support/PrimitivesFixture.h"
#include "tests/support/TestRow.h"
#include "tests/unitkinds/UnregisterUnitKinds.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"
#include "units/UnitFactory.h"

// Soldier figures drawn through the renderer: the game data, a battle on a flat map with the
// soldiers' pictures, and the eye 6 m south of (200, 200) at a man's height looking north.
class SoldierFixture : public PrimitivesFixture {
  protected:
    static constexpr int kUsForce = 0;
    static constexpr int kGermanForce = 29;
    static constexpr int kSquadType = 20;
    static constexpr int kTestType = 700;
    static constexpr int kTestWeapon = 150;
    // Figure units to a metre: the scale the drawing pass puts a man's frame at.
    static constexpr float kModelScale = 0.0125f;

    void SetUp() override
    {
        PrimitivesFixture::SetUp();
        ASSERT_TRUE(LoadGameDataTables());
        RegisterUnitKinds();
        battle_ = std::make_unique<Battle>();
        battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
        battle_->inSetup = 0;
        battle_->date = 4406;
        gBattle = battle_.get();
        savedGame_ = gGame;
        game_ = std::make_unique<Game>();
        game_->SetLocalSide(0);
        game_->SetScreenMode(kScreenModeBattle);
        gGame = game_.get();
        gGameContext = game_.get();
        SeedRandom(97);
        Map().LoadSoldierTextures();
        ground_ = static_cast<float>(Map().GroundHeight(200.0f, 200.0f));
        renderer().PushMatrix();
        renderer().LoadIdentity();
        LookFrom(200.0f, 194.0f, 1.2f, 200.0f, 200.0f, 0.9f);
        gDrawOnBattlefield = 1;
    }
    void TearDown() override
    {
        renderer().PopMatrix();
        gBattle = nullptr;
        gGame = savedGame_;
        gGameContext = savedGame_;
        game_.reset();
        battle_.reset();
        UnregisterUnitKinds();
        FreeGameDataTables();
        PrimitivesFixture::TearDown();
    }
    Battlefield& Map() { return *battle_->GetBattlefield(); }
    void LookFrom(float ex, float ey, float ez, float tx, float ty, float tz)
    {
        renderer().LoadIdentity();
        renderer().LookAt(ex, ey, ground_ + ez, tx, ty, ground_ + tz, 0.0f, 0.0f, 1.0f);
    }
    // A unit of the type on the battle's list, on the map and seen.
    InfantryUnit* Add(int type, float px, float py, float facing, int force = kUsForce)
    {
        auto* unit = new InfantryUnit();
        unit->InitialiseFromType(type, force, 3, px, py, facing);
        // As a battle sets its units up: the pictures come with the type's set-up.
        unit->InitialiseForType();
        unit->active = 1;
        unit->spottedLevel = 5;
        battle_->UnitList().Append(unit);
        return unit;
    }
    // The type row kTestType as a copy of the squad with the figure kinds and weapon given.
    InfantryTypeRecord& MakeType(uint32_t figureKind, uint32_t weapon, int row = kTestType)
    {
        InfantryTypeRecord& t = TestRow(gInfantryTypeTable, row);
        std::memcpy(&t, gInfantryTypeTable.Find(kSquadType), sizeof t);
        for (uint32_t& k : t.figureKind)
            k = figureKind;
        t.weapon = weapon;
        return t;
    }
    // Draws the unit the way the drawing pass places it: at its point, scaled to figure units.
    void DrawPlaced(InfantryUnit& unit, float projectedSize, bool partlyOutside = true)
    {
        renderer().PushMatrix();
        renderer().Translate(unit.x, unit.y, unit.GetElevation());
        renderer().Scale(kModelScale, kModelScale, kModelScale);
        unit.Draw(partlyOutside, kModelScale, projectedSize);
        renderer().PopMatrix();
    }

    std::unique_ptr<Battle> battle_;
    std::unique_ptr<Game> game_;
    Game* savedGame_ = nullptr;
    float ground_ = 0.0f;
};
