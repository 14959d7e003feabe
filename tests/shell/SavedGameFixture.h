#pragma once
// A running Game at its main screen that writes and reads battles of test units through files.
#include <filesystem>
#include <memory>
#include <string>

#include "GameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "units/TestUnit.h"

class SavedGameFixture : public GameFixture {
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        game_ = &StartToMainScreen();
        // The game registers the real unit kinds; these tests write and read test units.
        kinds_ = std::make_unique<TestUnitKinds>();
    }
    void TearDown() override
    {
        Shutdown();
        kinds_.reset();
        GameFixture::TearDown();
    }

    static Scenario::BriefingText Briefing(const std::string& text)
    {
        Scenario::BriefingText b;
        b.present = true;
        b.bytes.assign(text.begin(), text.end());
        return b;
    }
    // The current battle: a 4 x 4 map of the given title with an infantry unit of firstSide at
    // (20, 30) and a vehicle of the other side at (30, 30).
    static Battle* NewTwoUnitBattle(const char* title, uint8_t firstSide)
    {
        auto* battle = new Battle;
        battle->SetBattlefield(BuildMap(4, 4, CellSource()).release());
        gBattle = battle;
        battle->title.AssignCString(title);
        for (int i = 0; i < 2; ++i) {
            auto* unit = new TestUnit(i == 0 ? Unit::kInfantry : Unit::kVehicle);
            unit->side = SideByte(static_cast<uint8_t>(i == 0 ? firstSide : 1 - firstSide));
            unit->x = 20.0f + 10.0f * i;
            unit->y = 30.0f;
            unit->active = 1;
            battle->AddUnit(unit);
        }
        return battle;
    }
    // The game written to path in the file stream's mode.
    void WriteGame(const std::filesystem::path& path, uint32_t mode)
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.string().c_str(), true, mode));
        game_->WriteSavedGame(out);
        ASSERT_TRUE(out.Close());
    }

    std::unique_ptr<TestUnitKinds> kinds_;
    Game* game_ = nullptr;
};
