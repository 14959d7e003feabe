// The opponent's orders are merged into the battle being played: turn data a peer made from this
// battle, with units added and bytes changed at will. Whatever they hold, the merge either ends
// the game (the battle kept as it was) or leaves a battle of no more units than the rules can
// bring, one the saved-game writer takes and whose turn data read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/SplayCoder.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzGame.h"
#include "fuzz/FuzzUnits.h"
#include "shell/Game.h"
#include "shell/GameMessages.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

namespace {
using Bytes = std::vector<uint8_t>;

int32_t InfantryTypeWithMen(int32_t least)
{
    for (int32_t i = 0; i < gInfantryTypeTable.Count(); ++i)
        if (gInfantryTypeTable.Row(i).men >= least)
            return i;
    return 0;
}

Unit* NewUnit(int32_t kind, int32_t type, int32_t side, int32_t roster)
{
    Unit* unit = CreateAndInitialiseUnit(kind, type, 0, 2, 0, 100);
    if (!unit)
        return nullptr;
    unit->side = SideByte(static_cast<uint8_t>(side));
    unit->active = 1;
    unit->rosterNumber = static_cast<uint16_t>(roster);
    unit->x = 100.0f + 20.0f * static_cast<float>(roster % 10);
    unit->y = 100.0f + 20.0f * static_cast<float>(side);
    return unit;
}

// A battle of the game's own unit kinds: a squad, a vehicle and a fortification on each side, one
// unit of the opponent's waiting to arrive.
Battle* NewLiveBattle()
{
    auto* battle = new Battle;
    gBattle = battle;
    const int32_t squad = InfantryTypeWithMen(5);
    int32_t roster = 0;
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t kind :
             {int32_t(Unit::kInfantry), int32_t(Unit::kVehicle), int32_t(Unit::kFortification)})
            if (Unit* unit = NewUnit(kind, kind == Unit::kInfantry ? squad : 0, side, roster++))
                battle->AddUnit(unit);
    }
    auto* group = new UnitGroup;
    group->arrivalTurn = 99;
    if (Unit* waiting = NewUnit(Unit::kInfantry, squad, 1, 500))
        group->Units().Append(waiting);
    battle->UnitGroups(kAlliedSide).Append(group);
    return battle;
}

// The battle's turn data as the peer would send them, with extra units of the opponent's side.
// Written in place to a file of the target's own: the temporary file the game would make, with
// its fresh name and the sync before it is coded, adds nothing to what is read.
Bytes TurnDataWith(Battle& battle, int extra, uint8_t rosterBase)
{
    static const std::string path = PrivateFuzzPath("turn-data");
    ObjectList& units = battle.UnitList();
    const int before = units.Count();
    for (int i = 0; i < extra; ++i)
        if (Unit* unit = NewUnit(i % 3 == 2 ? Unit::kVehicle : Unit::kInfantry,
                                 i % 3 == 2 ? 0 : InfantryTypeWithMen(5), 1, rosterBase + i))
            units.Append(unit);
    Bytes bytes;
    {
        FileStream file;
        if (OpenFuzzFileForWriting(file, path, 0)) {
            battle.WriteTurnData(file);
            file.WriteUInt8(0);
            if (file.Close())
                bytes = ReadFuzzFile(path);
        }
    }
    while (units.Count() > before) {
        Unit* unit = static_cast<Unit*>(units.GetAt(units.Count() - 1));
        units.RemoveAt(units.Count() - 1, false);
        delete unit;
    }
    return bytes;
}

// The file coded as the sender codes it, in memory.
Bytes Coded(const Bytes& plain)
{
    Bytes bytes;
    SplayCompress(plain.data(), plain.size(), false, bytes);
    return bytes;
}

// The game of the process, playing over the network on the first side. It finds the refusal
// alert's pictures in the build's program folder, and from the second refusal on in the texture
// cache, instead of reading them from their files again for every refused input.
Game& TheGame()
{
    static Game* game = [] {
        Game& made = FuzzGame();
        made.SetPlayKind(kPlayNetwork);
        made.SetLocalSide(0);
        return &made;
    }();
    return *game;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!GameUnitKindsReady())
        std::abort();
    Game& game = TheGame();
    Battle* battle = NewLiveBattle();
    const int before = battle->UnitList().Count();

    // The first bytes choose the units added; the rest are (position, value) changes.
    size_t at = 0;
    const auto next = [&] { return at < size ? data[at++] : uint8_t(0); };
    const int extra = next() % 40;
    const uint8_t rosterBase = next();
    Bytes plain = TurnDataWith(*battle, extra, rosterBase);
    FuzzCheck(!plain.empty());
    while (at + 2 < size) {
        const size_t where = (size_t(next()) << 8) | next();
        const uint8_t value = next();
        if (!plain.empty())
            plain[where % plain.size()] = value;
    }
    const Bytes coded = Coded(plain);
    FuzzCheck(!coded.empty());

    // The orders arrive during the replay and are merged when it ends, as a peer's would be.
    game.SetNetworkState(20);
    for (size_t from = 0; from < coded.size(); from += kChunkPayloadBytes) {
        const size_t length = std::min<size_t>(kChunkPayloadBytes, coded.size() - from);
        Bytes chunk{kMsgOrdersChunk};
        chunk.insert(chunk.end(), coded.begin() + long(from), coded.begin() + long(from + length));
        game.OnNetMessage(chunk.data(), static_cast<int32_t>(chunk.size()));
    }
    const uint8_t end = kMsgOrdersEnd;
    game.OnNetMessage(&end, 1);
    game.MergeKeptOrders();

    FuzzCheck(gBattle == battle);
    const int after = battle->UnitList().Count();
    // The alert's pictures stay in the cache before the alert goes.
    KeepLoadedPictures();
    if (game.OpenAlert()) {
        // Refused: nothing of it was taken.
        FuzzCheck(after == before);
        delete game.OpenAlert();
    } else {
        // Each added unit needs a rule: the one waiting arrival, a crew for each of the four
        // vehicles and fortifications, a team for each squad or crew there then is.
        FuzzCheck(after <= before + 1 + 4 + (2 + 1 + 4));
    }
    FuzzCheck(battle->FitsUnitIds());
    // What the battle now holds writes as turn data and reads back unit for unit.
    static const std::string path = PrivateFuzzPath("merged");
    {
        FileStream out;
        FuzzCheck(OpenFuzzFileForWriting(out, path, 0));
        battle->WriteTurnData(out);
        FuzzCheck(!out.HasError());
        FuzzCheck(out.Close());
    }
    {
        auto* again = new Battle;
        gBattle = again;
        FileStream in;
        FuzzCheck(in.OpenPath(path.c_str(), false, 0));
        FuzzCheck(again->ReadTurnData(in));
        FuzzCheck(again->UnitList().Count() == after);
        in.Close();
        delete again;
    }
    gBattle = nullptr;
    delete battle;
    return 0;
}
