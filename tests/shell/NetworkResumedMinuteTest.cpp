// A TCP/IP game saved between turns and read back plays its next minute as the game that was not
// saved would have played it. Every minute of a TCP/IP game starts the generator from the game's
// shared seed, and the saved game carries that seed: the host that picks the file from the list
// and hosts it again computes the same minute, draw for draw.
#include <filesystem>
#include <string>
#include <vector>

#include "NetworkPeerFixture.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/SavePane.h"
#include "support/BattleChecker.h"

namespace {

// What a minute left: its events as the stream writes them, the generator as the minute left it,
// and the units as its replay's end left them.
struct ComputedMinute {
    Bytes events;
    uint32_t generator = 0;
    std::string units;
};

class ResumedMinute : public NetworkPeerFixture {
  protected:
    static constexpr int32_t kGo = 9;
    static constexpr int32_t kReplayDone = 10;
    static constexpr int32_t kMoveOrder = 20;
    static constexpr const char* kSaveName = "Between Turns";
    static constexpr const char* kAutosaveCopy = "Autosave After The Replay";

    std::string SavedGames() const { return userDir_.File("Saved Games"); }

    // The game saved as the player saves it: the save command, a name, and Save.
    void SaveAsThePlayer()
    {
        game_->HandleCommand(90);
        SavePane* pane = game_->SavePaneShown();
        ASSERT_NE(pane, nullptr) << "saving is offered in the orders";
        pane->NameField()->Clear();
        for (const char* c = kSaveName; *c; ++c)
            pane->NameField()->TypeChar(static_cast<uint8_t>(*c));
        game_->HandleCommand(91);
        ASSERT_EQ(game_->SavePaneShown(), nullptr) << "the save is written";
    }

    // The host's orders for the turn: each of its mobile squads 150 m toward the map's middle,
    // so that the minute moves, spots and shoots; then GO, the orders echoed back as the
    // opponent's, and the minute computed here and sent. Then the replay to its end.
    ComputedMinute PlayTheNextMinute(BattleChecker& checker)
    {
        ComputedMinute minute;
        ObjectList& units = gBattle->UnitList();
        const float middle = static_cast<float>(gBattle->GetBattlefield()->WidthMetres()) / 2.0f;
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind != Unit::kInfantry || SideNumberOf(unit->side) != kAxisSide || !unit->active ||
                unit->GetSpeedClass() < 2)
                continue;
            const float toward = unit->x < middle ? 150.0f : -150.0f;
            unit->IssueOrder(unit->x + toward, unit->y, kMoveOrder, nullptr, true, false, false, true);
        }
        gBattle->HandleBattleCommand(kGo);
        EchoOrdersAsTheTurn();
        EXPECT_TRUE(StepUntil([&] { return game_->NetworkState() == 17 && Received(kMsgActionDataEnd); }));
        minute.generator = gRandom.State();
        checker.AfterMinute();
        const std::string path = userDir_.File("events.bin");
        {
            FileStream out;
            EXPECT_TRUE(out.OpenPath(path.c_str(), true, 0));
            gBattle->WriteEventList(out);
            EXPECT_TRUE(out.Close());
        }
        minute.events = ReadWholeFile(path);
        Send({kMsgActionDataReceived});
        EXPECT_TRUE(StepUntil([&] { return game_->NetworkState() == 19; }));
        gBattle->HandleBattleCommand(kReplayDone);
        checker.AfterReplay();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            minute.units += std::to_string(unit->GetIdentityCode()) + " " + std::to_string(unit->x) + " " +
                            std::to_string(unit->y) + " " + std::to_string(unit->casualties) + "\n";
        }
        return minute;
    }

    // The peer and this machine start afresh, the user's folder kept.
    void Restart()
    {
        peer_.CloseEndpoint();
        peer_ = RawLinkPeer();
        received_.clear();
        Shutdown();
        Open(800, 600);
        app().SetFramePacing(true);
        app().SetFrameInterval(kFrameMs);
    }
};

} // namespace

// Two saves between the first and the second turn: the player's own, from the second turn's
// orders, and the autosave the first replay's end wrote. The host resumed from either computes
// the second minute as the game that went on.
TEST_F(ResumedMinute, IsTheMinuteOfTheGameThatWasNotSaved)
{
    // The set-up, the first turn's orders, and the first minute, computed here and sent; then its
    // replay to its end.
    if (!HostIsIn(17))
        return;
    DrawRarely();
    BattleChecker checker("TCP/IP, the host");
    checker.Attach(*gBattle);
    checker.AfterMinute();
    Send({kMsgActionDataReceived});
    ASSERT_TRUE(StepUntil([&] { return game_->NetworkState() == 19; }));
    gBattle->HandleBattleCommand(kReplayDone);
    checker.AfterReplay();
    ASSERT_EQ(game_->NetworkState(), 6);
    const int32_t turn = gBattle->currentTurn;

    // Between the turns the game is saved.
    const std::string autosave = SavedGames() + "/" + kAutosaveCopy + ".qve";
    std::filesystem::copy_file(SavedGames() + "/Autosave.qve", autosave,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(SaveAsThePlayer());
    const std::string saved = SavedGames() + "/" + kSaveName + ".qve";
    ASSERT_TRUE(std::filesystem::exists(saved));
    const uint16_t seed = game_->SharedSeed();
    const ComputedMinute unbroken = PlayTheNextMinute(checker);
    ASSERT_FALSE(unbroken.events.empty());
    checker.Detach();

    for (const std::string& path : {saved, autosave}) {
        SCOPED_TRACE(path);
        // The game is broken off; the host picks the save from the list and hosts it again.
        Restart();
        hostSide_ = 0;
        hostBattle_ = path;
        if (!HostIsIn(6))
            return;
        DrawRarely();
        ASSERT_EQ(gBattle->currentTurn, turn);
        EXPECT_EQ(game_->SharedSeed(), seed) << "the seed the next minute starts from";
        checker.Attach(*gBattle);
        const ComputedMinute resumed = PlayTheNextMinute(checker);
        checker.Detach();
        EXPECT_EQ(resumed.generator, unbroken.generator) << "the generator after the minute";
        EXPECT_TRUE(resumed.events == unbroken.events) << "the minute's events: " << resumed.events.size()
                                                       << " bytes against " << unbroken.events.size();
        EXPECT_EQ(resumed.units, unbroken.units) << "the units after the replay";
    }
    ExpectNoneBroken(checker);
}
