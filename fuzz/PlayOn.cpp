// A file the reader takes must also be a game the rules can play: any game-state stream the game
// accepts is played on for a stretch of a minute. The computer gives both sides their orders (at
// set-up their deployment, then the first turn's orders) and the first steps of the minute are
// computed and replayed, as a game opened from the file and played would do. A reader that lets
// through what the rules cannot bear is found here, not in a player's game.
#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {
// A stretch long enough for orders to start moving, firing and spotting, short enough to fuzz.
constexpr int32_t kStretchSteps = 300;

bool ReadFrom(const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    SeedRandom(1);
    const bool read = FuzzGame().ReadSavedGame(in, nullptr);
    in.Close();
    return read;
}

// The battle's units stay within what their own reading allows while they are played.
void CheckUnits(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        FuzzCheck(unit != nullptr);
        FuzzCheck(unit->waypointCount >= 0 && unit->waypointCount <= Unit::kMaxWaypoints);
        FuzzCheck(unit->casualties <= unit->GetStartingMen());
    }
}

void PlayOn(Battle& battle)
{
    Game& game = FuzzGame();
    game.SetPlayKind(kPlayOneMachine);
    game.SetHumanPlayers(1);
    if (battle.inSetup) {
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
    }
    battle.RunComputerTurn(0);
    battle.RunComputerTurn(1);
    CheckUnits(battle);
    battle.RunActionPhase(true, false, kStretchSteps);
    CheckUnits(battle);
    battle.StepReplayTo(battle.ReplayEndStep(false) + 10);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCheck(GameUnitKindsReady());
    static const std::string input = PrivateFuzzPath("play-in");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    gBattle = nullptr;
    gOperation = nullptr;
    if (ReadFrom(input) && gBattle && !gBattle->IsOver())
        PlayOn(*gBattle);
    delete gOperation;
    gOperation = nullptr;
    delete gBattle;
    gBattle = nullptr;
    KeepLoadedPictures();
    FuzzGame().SetScreenMode(kScreenModeNone);
    return 0;
}
