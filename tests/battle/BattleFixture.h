#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/InstalledShell.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/MapFixture.h"
#include "support/TempDir.h"
#include "units/GameDataTables.h"
#include "units/TestUnit.h"

// A shell that answers as a test sets it and records what the battle asked of it.
class WatchedShell : public InstalledShell {
  public:
    int32_t HumanPlayers() const override { return humans; }
    int32_t PlayKind() const override { return playKind; }
    int32_t LocalSide() const override { return localSide; }
    // As the game keeps it: a chosen side is looked through, unless a test sets a view apart.
    int32_t ViewingSide() const override { return viewingSide >= 0 ? viewingSide : localSide & 1; }
    int32_t BattleOption() const override { return option; }
    void SetBattleOption(int32_t value) override { option = value; }
    uint32_t SpeedIndex() const override { return 77; }
    void ApplyMenuOrder(int32_t order) override { calls.push_back("menu " + std::to_string(order)); }
    void MenuItemChosen(int32_t code) override { calls.push_back("menu " + std::to_string(code)); }
    void ComputerTakesArrivals(const std::vector<Unit*>& units) override
    {
        arrivalsHanded += static_cast<int>(units.size());
    }

    // The turn's road, recorded.
    void HandOverTurn() override { calls.push_back("hand-over"); }
    void Autosave(bool networkFlag) override { calls.push_back(networkFlag ? "autosave net" : "autosave"); }
    void RunComputerTurn(int32_t side, bool setup) override
    {
        calls.push_back("computer " + std::to_string(side) + (setup ? " set-up" : " orders"));
        if (computerTurn)
            computerTurn(side, setup);
    }
    void ShowAlert(int32_t kind) override { calls.push_back("alert " + std::to_string(kind)); }
    bool NetReadyForNextPhase() override { return peerReady; }
    void ClearNetworkFlags() override { calls.push_back("network flags"); }
    void ClearTimeLimitWaiver() override { ++waiverClears; }
    void ReadBattleFromPeer() override { calls.push_back("peer battle"); }
    void ToggleDataSheetDetail() override { calls.push_back("detail"); }
    uint32_t Ticks() const override { return ticks; }
    void PlayBattleSound(const BattleEvent& event, Battlefield*) override
    {
        calls.push_back("sound " + std::to_string(event.soundNumber));
    }
    void SendPeerMessage(int32_t code) override { calls.push_back("message " + std::to_string(code)); }
    void GameCommand(int32_t command) override { calls.push_back("command " + std::to_string(command)); }
    void ShowMainScreen() override { calls.push_back("main screen"); }
    void ShowWaitIndicator(int32_t id) override { calls.push_back("wait " + std::to_string(id)); }
    void HideWaitIndicator() override { calls.push_back("wait hidden"); }
    void NetSendMessage(const uint8_t* bytes, int32_t length) override
    {
        std::string text = "net";
        for (int i = 0; i < length; ++i) {
            text += ' ';
            text += std::to_string(bytes[i]);
        }
        calls.push_back(text);
    }
    int32_t TurnTimeLimit() const override { return timeLimit; }
    int32_t timeLimit = 0;

    int32_t humans = 1;
    int32_t playKind = 0;
    bool peerReady = true;
    uint32_t ticks = 100000;
    std::function<void(int32_t, bool)> computerTurn;
    int32_t localSide = 0;
    int32_t viewingSide = -1;
    int32_t option = 1;
    int arrivalsHanded = 0;
    int waiverClears = 0;
    std::vector<std::string> calls;
};

// A current battle on a flat open map, with test units for every kind byte.
struct BattleFixture {
    explicit BattleFixture(int w = 10, int h = 10)
    {
        battle = new Battle;
        battle->SetBattlefield(BuildMap(w, h, CellSource()).release());
        gBattle = battle;
    }
    ~BattleFixture()
    {
        delete battle;
        gBattle = nullptr;
        gOperation = nullptr;
    }
    BattleFixture(const BattleFixture&) = delete;
    BattleFixture& operator=(const BattleFixture&) = delete;

    // An active unit of the test-unit class U (made from its kind) of the side byte at (x, y),
    // added to the battle.
    template <typename U = TestUnit> U* AddAs(int32_t kind, uint8_t sideByte, float x, float y)
    {
        auto* unit = new U(kind);
        unit->side = SideByte(sideByte);
        unit->x = x;
        unit->y = y;
        unit->active = 1;
        battle->AddUnit(unit);
        return unit;
    }
    TestUnit* Add(int32_t kind, uint8_t sideByte, float x, float y)
    {
        return AddAs<TestUnit>(kind, sideByte, x, y);
    }

    TestUnitKinds kinds;
    WatchedShell shell;
    Battle* battle = nullptr;
};

// The bytes that write puts into a file.
inline std::vector<unsigned char> BytesOf(const TempDir& dir, const std::function<void(FileStream&)>& write)
{
    return WrittenBytes(dir.File("written.bin"), write);
}

// Loads a battle from bytes; false when the load is refused.
inline bool LoadBattleFrom(const TempDir& dir, const std::vector<unsigned char>& bytes, Battle& battle,
                           bool* streamError = nullptr)
{
    const std::string path = dir.File("read.bin");
    WriteWholeFile(path, bytes);
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    Battle* previous = gBattle;
    gBattle = &battle;
    const bool loaded = battle.Load(&in);
    gBattle = previous;
    if (streamError)
        *streamError = in.HasError();
    in.Close();
    return loaded;
}

// Our game data for one test.
struct GameDataLoaded {
    GameDataLoaded() : ok(LoadGameDataTables()) {}
    ~GameDataLoaded() { FreeGameDataTables(); }
    GameDataLoaded(const GameDataLoaded&) = delete;
    GameDataLoaded& operator=(const GameDataLoaded&) = delete;
    bool ok;
};

// The first force of the side's nations (side 0: nation codes below 5).
inline int32_t ForceOfSide(int side)
{
    for (int32_t i = 0; i < gForceTable.Count(); ++i) {
        if ((gForceTable.Row(i).nation < 5) == (side == 0))
            return i;
    }
    return 0;
}
