#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "SavedGameFixture.h"
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/Pane.h"
#include "framework/SplayCoder.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/PlanGroup.h"
#include "platform/Events.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavedGameSummary.h"
#include "support/BytesRead.h"
#include "units/TestUnit.h"

namespace {

using Bytes = std::vector<unsigned char>;

PString63 Text(const char* text)
{
    PString63 s;
    s.AssignCString(text);
    return s;
}

// The first place two byte strings differ, for a readable failure.
size_t FirstDifference(const Bytes& a, const Bytes& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

// Where the second part of the stream (human players) begins: the plain head with its name.
size_t AfterHead(size_t nameLength)
{
    return 2 + 1 + 4 + 4 + 2 + 2 + 1 + nameLength + 1024;
}

} // namespace

// A running Game with a battle of test units on a small map, written and read through files.
class GameSavedStreamTest : public SavedGameFixture {
  protected:
    // A battle named like the game, with two units on the map and one in a side-1 group.
    Battle* MakeBattle(bool inSetup)
    {
        Battle* battle = NewTwoUnitBattle("Mill Crossing", 1);
        battle->inSetup = inSetup ? 1 : 0;
        battle->flagA = 0;
        battle->currentTurn = inSetup ? 1 : 3;
        battle->lastTurn = 12;
        battle->nominalLastTurn = 12;
        auto* group = new UnitGroup;
        group->arrivalTurn = 5;
        auto* waiting = new TestUnit(Unit::kInfantry);
        group->Units().Append(waiting);
        battle->UnitGroups(kAlliedSide).Append(group);
        battle->briefing[0] = Briefing("Hold the mill until relieved.");
        battle->briefing[2] = Briefing("Dawn, light mist over the river.");

        Game& g = *game_;
        g.SetHumanPlayers(2);
        g.SetLocalSide(1);
        g.SetPlayKind(kPlayOneMachine);
        g.SetTurnOrderFlag(true);
        g.SetPasswordRecord(kAxisSide, Text("a1b2"));
        g.SetPasswordRecord(kAlliedSide, Text("c3d4e5"));
        g.SetGameName(Text("Mill Crossing"));
        g.SetSharedSeed(4321);
        g.SetTurnTimeLimit(90000);
        g.SetAutosaveReload(true);
        g.SetHasPasswordMark(kAxisSide, true);
        g.SetHasPasswordMark(kAlliedSide, true);
        return battle;
    }

    Bytes Save(uint32_t mode = 0)
    {
        const std::string path = userDir_.File(mode == 10 ? "turn.txt" : "saved.bin");
        WriteGame(path, mode);
        return ReadWholeFile(path);
    }
    bool Load(const Bytes& bytes, SavedGameSummary* summary = nullptr, uint32_t mode = 0)
    {
        const std::string path = userDir_.File("load.bin");
        WriteWholeFile(path, bytes);
        FileStream in;
        if (!in.OpenPath(path.c_str(), false, mode))
            return false;
        const bool ok = game_->ReadSavedGame(in, summary);
        in.Close();
        return ok;
    }
    // The decoded bytes of an e-mail turn file, and the turn file that carries given bytes.
    Bytes EmailPlain(const Bytes& file)
    {
        const std::string path = userDir_.File("plain.txt");
        WriteWholeFile(path, file);
        FileStream in;
        EXPECT_TRUE(in.OpenPath(path.c_str(), false, 9));
        Bytes plain;
        while (in.GetRemaining() > 0 && !in.HasError())
            plain.push_back(in.ReadUInt8());
        in.Close();
        return plain;
    }
    Bytes EmailFileOf(const Bytes& plain)
    {
        const std::string path = userDir_.File("armoured.txt");
        {
            FileStream out;
            EXPECT_TRUE(out.OpenPath(path.c_str(), true, 10));
            out.WriteBytes(plain.data(), static_cast<int32_t>(plain.size()));
            EXPECT_TRUE(out.Close());
        }
        return ReadWholeFile(path);
    }
    std::vector<std::string> AlertTexts()
    {
        return game_->OpenAlert() ? TextsBelow(game_->OpenAlert()) : std::vector<std::string>{};
    }
    void CloseAlert()
    {
        if (Pane* open = game_->OpenAlert()) {
            game_->ForgetAlertWindow(open);
            delete open;
        }
    }
    // The one saved game of the list, where the game keeps the player's saves.
    std::string ListedSave() const
    {
        const std::filesystem::path folder = userDir_.Path() / "Saved Games";
        std::filesystem::create_directories(folder);
        return (folder / "Mill Crossing.qve").string();
    }
    // The game-selection screen with the one saved game of the list chosen.
    GameSelectionScreen* ShowListWithTheSaveChosen()
    {
        game_->HandleCommand(66);
        game_->HandleCommand(67);
        GameSelectionScreen* screen = game_->SelectionScreen();
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_EQ(screen->EntryCount(0), 1);
            EXPECT_EQ(screen->Selected(0), 1);
        }
        return screen;
    }
};

TEST_F(GameSavedStreamTest, AGameWritesReadsAndWritesAgainAlike)
{
    for (const bool inSetup : {true, false}) {
        SCOPED_TRACE(inSetup ? "in set-up" : "under way");
        MakeBattle(inSetup);
        game_->SetHasPasswordMark(kAxisSide, true);
        game_->SetHasPasswordMark(kAlliedSide, false);
        const Bytes first = Save();
        ASSERT_GT(first.size(), AfterHead(13));

        // The head a list reads alone.
        EXPECT_EQ(first[0], 1);
        EXPECT_EQ(first[1], 4);
        EXPECT_EQ(first[2], 1);
        EXPECT_EQ(first[6], inSetup ? 12 : 10) << "turns left of 12";
        EXPECT_EQ(first[10], 3) << "two on the map, one waiting";
        // Without a plan the computer player's part is the single byte 0.
        const size_t plansAt = AfterHead(13) + 4 + 5 + 7 + 14;
        EXPECT_EQ(first[plansAt], 0);
        // 90 seconds are written as a whole minute.
        EXPECT_EQ(first[plansAt + 3], 0);
        EXPECT_EQ(first[plansAt + 4], 1);

        // Someone else's game was on hand; the file's game replaces it.
        game_->SetHumanPlayers(1);
        game_->SetLocalSide(0);
        game_->SetTurnOrderFlag(false);
        game_->SetGameName(Text("Other"));
        game_->SetSharedSeed(7);
        game_->SetStartingFromList(true);
        ASSERT_TRUE(Load(first));
        game_->SetStartingFromList(false);
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(gOperation, nullptr);
        EXPECT_EQ(game_->HumanPlayers(), 2);
        EXPECT_EQ(game_->LocalSide(), 1);
        EXPECT_EQ(game_->TurnOrderFlag(), inSetup) << "hotseat: the byte is 1 once under way";
        EXPECT_EQ(std::string(game_->PasswordRecord(kAxisSide).CString()), "a1b2");
        EXPECT_EQ(std::string(game_->PasswordRecord(kAlliedSide).CString()), "c3d4e5");
        EXPECT_EQ(std::string(game_->GameName().CString()), "Mill Crossing");
        EXPECT_EQ(game_->SharedSeed(), 4321);
        EXPECT_EQ(game_->TurnTimeLimit(), 60000);
        EXPECT_TRUE(game_->AutosaveReload());
        EXPECT_EQ(game_->LoadedPlayKind(), kPlayOneMachine);
        // Both marks are set once the battle is under way (or from its second turn).
        EXPECT_TRUE(game_->HasPasswordMark(kAxisSide));
        EXPECT_EQ(game_->HasPasswordMark(kAlliedSide), !inSetup);
        EXPECT_EQ(gBattle->UnitList().Count(), 2);
        EXPECT_EQ(gBattle->UnitGroups(kAlliedSide).Count(), 1);
        EXPECT_TRUE(gBattle->briefing[0].present);
        EXPECT_FALSE(gBattle->briefing[1].present);
        EXPECT_EQ(std::string(gBattle->briefing[2].bytes.begin(), gBattle->briefing[2].bytes.end()),
                  "Dawn, light mist over the river.");
        EXPECT_EQ(std::string(gBattle->title.CString()), "Mill Crossing");

        game_->SetHasPasswordMark(kAlliedSide, false);
        const Bytes second = Save();
        EXPECT_EQ(second.size(), first.size());
        EXPECT_EQ(FirstDifference(second, first), first.size());
        DeleteAndNull(gBattle);
    }
}

TEST_F(GameSavedStreamTest, ThePlansTravelBeforeTheBattleAndNameItsUnits)
{
    Battle* battle = MakeBattle(false);
    auto* plan = new ObjectList;
    plan->Initialize();
    auto* group = new PlanGroup;
    group->kind = 10006;
    group->Append(battle->UnitList().GetAt(1));
    group->Append(battle->UnitList().GetAt(0));
    plan->Append(group);
    battle->planGroups[kAlliedSide] = plan;

    const Bytes first = Save();
    const size_t plansAt = AfterHead(13) + 4 + 5 + 7 + 14;
    const Bytes expected = {1, 0, 1, 1, 0, 0, 0, 1, 0x27, 0x16, 0, 0, 0, 2, 0, 2, 0, 1};
    ASSERT_GE(first.size(), plansAt + expected.size());
    EXPECT_EQ(Bytes(first.begin() + plansAt, first.begin() + plansAt + expected.size()), expected);

    ASSERT_TRUE(Load(first));
    ASSERT_EQ(gBattle->planGroups[kAxisSide], nullptr);
    ASSERT_NE(gBattle->planGroups[kAlliedSide], nullptr);
    ASSERT_EQ(gBattle->planGroups[kAlliedSide]->Count(), 1);
    auto* read = static_cast<PlanGroup*>(gBattle->planGroups[kAlliedSide]->GetAt(0));
    EXPECT_EQ(read->kind, 10006);
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->GetAt(0), gBattle->UnitList().GetAt(1));
    EXPECT_EQ(read->GetAt(1), gBattle->UnitList().GetAt(0));
    EXPECT_EQ(FirstDifference(Save(), first), first.size());

    // The plan forgets a unit of its side in place.
    auto* unit = static_cast<Unit*>(gBattle->UnitList().GetAt(1));
    gBattle->RemoveUnitFromPlan(unit);
    ASSERT_EQ(read->Count(), 1);
    EXPECT_EQ(read->GetAt(0), gBattle->UnitList().GetAt(0));
}

TEST_F(GameSavedStreamTest, APlanOfSideZeroAloneRoundTrips)
{
    Battle* battle = MakeBattle(false);
    auto* plan = new ObjectList;
    plan->Initialize();
    auto* group = new PlanGroup;
    group->kind = 4;
    group->Append(battle->UnitList().GetAt(0));
    plan->Append(group);
    battle->planGroups[kAxisSide] = plan;

    const Bytes first = Save();
    const size_t plansAt = AfterHead(13) + 4 + 5 + 7 + 14;
    // The field's present byte, side 0's present byte and list, side 1's absent byte.
    const Bytes expected = {1, 1, 1, 0, 0, 0, 1, 0, 4, 0, 0, 0, 1, 0, 1, 0};
    ASSERT_GE(first.size(), plansAt + expected.size());
    EXPECT_EQ(Bytes(first.begin() + plansAt, first.begin() + plansAt + expected.size()), expected);

    ASSERT_TRUE(Load(first));
    ASSERT_NE(gBattle->planGroups[kAxisSide], nullptr);
    EXPECT_EQ(gBattle->planGroups[kAlliedSide], nullptr);
    ASSERT_EQ(gBattle->planGroups[kAxisSide]->Count(), 1);
    auto* read = static_cast<PlanGroup*>(gBattle->planGroups[kAxisSide]->GetAt(0));
    EXPECT_EQ(read->kind, 4);
    ASSERT_EQ(read->Count(), 1);
    EXPECT_EQ(read->GetAt(0), gBattle->UnitList().GetAt(0));
    EXPECT_EQ(FirstDifference(Save(), first), first.size());

    // An id naming no unit of the battle is left out of its group.
    Bytes stale = first;
    stale[plansAt + 14] = 0x63;
    ASSERT_TRUE(Load(stale));
    auto* mended = static_cast<PlanGroup*>(gBattle->planGroups[kAxisSide]->GetAt(0));
    EXPECT_EQ(mended->Count(), 0);
}

TEST_F(GameSavedStreamTest, ASummaryReadsTheHeadAlone)
{
    MakeBattle(true);
    const Bytes file = Save(6);
    SavedGameSummary summary;
    ASSERT_TRUE(Load(file, &summary, 5));
    EXPECT_EQ(summary.inPlay, 1);
    EXPECT_EQ(summary.turnsLeft, 12u);
    EXPECT_EQ(summary.unitCount, 3u);
    EXPECT_EQ(std::string(summary.name.CString()), "Mill Crossing");
    EXPECT_EQ(summary.rawName[0], 13);
    EXPECT_EQ(gBattle, nullptr);
    EXPECT_EQ(gOperation, nullptr);

    // A file of a later edition or revision is refused without a word in summary mode, and with
    // its alert otherwise; the game on hand stays.
    Battle* onHand = MakeBattle(true);
    for (const auto& [at, value, texts] : std::vector<std::tuple<size_t, unsigned char, std::string>>{
             {0, 2, "File is meant for a different edition of Kestrin."},
             {1, 5, "You must update to a new version to use this file."}}) {
        Bytes bad = Save();
        bad[at] = value;
        EXPECT_FALSE(Load(bad, &summary));
        EXPECT_TRUE(AlertTexts().empty());
        EXPECT_FALSE(Load(bad));
        ASSERT_FALSE(AlertTexts().empty());
        EXPECT_EQ(AlertTexts()[0], texts);
        CloseAlert();
        EXPECT_EQ(gBattle, onHand);
    }
}

TEST_F(GameSavedStreamTest, DamagedFilesAreRefusedAndTheGameOnHandStays)
{
    Battle* onHand = MakeBattle(false);
    const Bytes file = Save();
    const size_t players = AfterHead(13);
    const size_t firstBriefing = players + 4 + 5 + 7 + 14 + 1 + 4;

    std::vector<Bytes> damaged;
    for (size_t cut = 0; cut < file.size(); cut += (cut < 1000 ? 97 : 1))
        damaged.emplace_back(file.begin(), file.begin() + static_cast<long>(cut));
    Bytes threePlayers = file;
    threePlayers[players] = 3;
    damaged.push_back(threePlayers);
    Bytes operationOne = file;
    operationOne[players + 3] = 1;
    damaged.push_back(operationOne);
    Bytes longBriefing = file;
    ASSERT_EQ(longBriefing[firstBriefing], 1);
    longBriefing[firstBriefing + 1] = 0x00;
    longBriefing[firstBriefing + 2] = 0x10;
    damaged.push_back(longBriefing);

    for (const Bytes& bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(gBattle, onHand);
        EXPECT_EQ(gOperation, nullptr);
        EXPECT_EQ(gBattle->UnitList().Count(), 2);
        EXPECT_EQ(game_->HumanPlayers(), 2);
        EXPECT_EQ(std::string(game_->GameName().CString()), "Mill Crossing");
        ASSERT_FALSE(AlertTexts().empty());
        EXPECT_EQ(AlertTexts()[0], "File is damaged or incomplete.");
        CloseAlert();
    }
    // A negative time limit reads as none.
    Bytes negative = file;
    const size_t limitAt = players + 4 + 5 + 7 + 14 + 1 + 2;
    negative[limitAt] = 0xFF;
    negative[limitAt + 1] = 0xFE;
    ASSERT_TRUE(Load(negative));
    EXPECT_EQ(game_->TurnTimeLimit(), 0);
}

// A saved game changed after it was written is refused when the play command opens it, before
// anything of it is read: the damaged-file alert comes up over the list, which stays, and the game
// on hand and the play settings stay as they were.
TEST_F(GameSavedStreamTest, AChangedSavedGameFromTheListIsRefusedAndNothingChanges)
{
    MakeBattle(false);
    const std::string path = ListedSave();
    WriteGame(path, 6);
    const Bytes file = ReadWholeFile(path);
    ASSERT_GT(file.size(), AfterHead(13) + 64);
    const size_t inCode = AfterHead(13) + (file.size() - AfterHead(13)) / 2;
    // A byte of the head's reserved zeros, which the reader skips: before saves were sealed the
    // file loaded as if nothing had happened.
    Bytes reservedByte = file;
    reservedByte[500] = 0x20;
    Bytes codeByte = file;
    codeByte[inCode] ^= 0x04;
    Bytes lost = file;
    lost.erase(lost.begin() + static_cast<long>(inCode));
    Bytes added = file;
    added.insert(added.begin() + static_cast<long>(inCode), 0x00);
    const struct {
        const char* what;
        const Bytes& bytes;
    } changes[] = {{"a reserved byte of the head", reservedByte},
                   {"a byte of the code", codeByte},
                   {"a byte lost", lost},
                   {"a byte put in", added}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        WriteWholeFile(path, change.bytes);
        GameSelectionScreen* screen = ShowListWithTheSaveChosen();
        ASSERT_NE(screen, nullptr);
        // Listing read the head of every file; a game is on hand again as the play command comes.
        Battle* onHand = MakeBattle(false);
        const Bytes before = Save();
        game_->HandleCommand(72);
        const std::vector<std::string> alert = AlertTexts();
        ASSERT_FALSE(alert.empty());
        EXPECT_EQ(alert[0], "File is damaged or incomplete.");
        EXPECT_EQ(game_->SelectionScreen(), screen);
        EXPECT_EQ(gBattle, onHand);
        EXPECT_EQ(gOperation, nullptr);
        EXPECT_EQ(game_->HumanPlayers(), 2);
        EXPECT_EQ(game_->LocalSide(), 1);
        EXPECT_EQ(Save(), before);
        CloseAlert();
    }
}

// A saved game far larger than any the game writes (a planted or damaged file of 50 MB) is refused
// from the list with the damaged-file alert before it is read through, and the game on hand stays.
TEST_F(GameSavedStreamTest, AFileFarLargerThanAnySaveIsRefusedUnread)
{
    MakeBattle(false);
    const std::string path = ListedSave();
    WriteGame(path, 6);
    std::filesystem::resize_file(path, uint64_t{50} << 20);
    GameSelectionScreen* screen = ShowListWithTheSaveChosen();
    ASSERT_NE(screen, nullptr);
    Battle* onHand = MakeBattle(false);
    const uint64_t before = BytesReadSoFar();
    game_->HandleCommand(72);
    EXPECT_LT(BytesReadSoFar() - before, uint64_t{1} << 20) << "the file was read through";
    const std::vector<std::string> alert = AlertTexts();
    ASSERT_FALSE(alert.empty());
    EXPECT_EQ(alert[0], "File is damaged or incomplete.");
    EXPECT_EQ(game_->SelectionScreen(), screen);
    EXPECT_EQ(gBattle, onHand);
    CloseAlert();
}

// A game saved before saved games carried a seal (the raw head and the code alone) still loads
// from the list without a word.
TEST_F(GameSavedStreamTest, AGameSavedWithoutASealStillLoadsFromTheList)
{
    MakeBattle(false);
    const Bytes plain = Save();
    std::vector<uint8_t> code;
    SplayCompress(plain.data(), plain.size(), true, code);
    WriteWholeFile(ListedSave(), code);
    ASSERT_NE(ShowListWithTheSaveChosen(), nullptr);
    game_->HandleCommand(72);
    EXPECT_TRUE(AlertTexts().empty());
    ASSERT_NE(gBattle, nullptr);
    EXPECT_EQ(gBattle->UnitList().Count(), 2);
    EXPECT_EQ(std::string(gBattle->title.CString()), "Mill Crossing");
    EXPECT_EQ(game_->HumanPlayers(), 2);
}

TEST_F(GameSavedStreamTest, AnEmailTurnFileGoesToTheOpponent)
{
    MakeBattle(false);
    game_->SetPlayKind(kPlayEmail);
    game_->SetLocalSide(0);
    game_->SetTurnOrderFlag(true);
    auto* event = new BattleEvent;
    event->kind = 5;
    gBattle->EventList().Append(event);
    const Bytes turn = Save(10);
    const Bytes plain = EmailPlain(turn);
    ASSERT_FALSE(plain.empty());

    const std::string path = userDir_.File("turn.txt");
    {
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 9));
        ASSERT_TRUE(game_->ReadSavedGame(in));
        in.Close();
    }
    EXPECT_EQ(game_->LocalSide(), 1) << "the file is addressed to the other side";
    EXPECT_FALSE(game_->TurnOrderFlag());
    EXPECT_EQ(game_->LoadedPlayKind(), kPlayEmail);
    EXPECT_NE(game_->EmailChecksum(), 0u);
    ASSERT_EQ(gBattle->EventList().Count(), 1);
    EXPECT_EQ(static_cast<BattleEvent*>(gBattle->EventList().GetAt(0))->kind, 5);

    // Another version's text or an older revision is refused with the version alert.
    const size_t players = AfterHead(13);
    const size_t versionAt = players + 4 + 5 + 7 + 14 + 1 + 2 + 2 + (1 + 4 + 29) + 1 + (1 + 4 + 32) + 1;
    // The turn file names this build's version as the text "103009".
    ASSERT_EQ(plain[versionAt], 6);
    EXPECT_EQ(std::string(plain.begin() + versionAt + 1, plain.begin() + versionAt + 7), "103009");
    Bytes otherVersion = plain;
    otherVersion[versionAt + 6] = '8';
    Bytes oldRevision = plain;
    oldRevision[versionAt - 1] = 3;
    for (const Bytes& bad : {otherVersion, oldRevision}) {
        Battle* onHand = gBattle;
        const unsigned beeps = platform::BeepCount();
        EXPECT_FALSE(Load(EmailFileOf(bad), nullptr, 9));
        EXPECT_EQ(platform::BeepCount(), beeps) << "the version alert comes without a beep";
        EXPECT_EQ(gBattle, onHand);
        ASSERT_FALSE(AlertTexts().empty());
        EXPECT_EQ(AlertTexts()[0], "Opponent has a different version of Kestrin. You should both");
        CloseAlert();
    }
}

// A file written before the extension existed holds a length byte of 0 there and nothing after it:
// it reads with the autosave-reload flag clear and both play kinds 0.
TEST_F(GameSavedStreamTest, AFileWithoutTheExtensionReadsAsOneMachineWithoutReload)
{
    MakeBattle(false);
    Bytes file = Save();
    const size_t players = AfterHead(13);
    const size_t extensionAt = players + 4 + 5 + 7 + 14 + 1 + 2 + 2 + (1 + 4 + 29) + 1 + (1 + 4 + 32) + 1;
    ASSERT_EQ(file[extensionAt], 255);
    file[extensionAt] = 0;
    file.erase(file.begin() + static_cast<long>(extensionAt + 1),
               file.begin() + static_cast<long>(extensionAt + 256));

    game_->SetPlayKind(kPlayEmail);
    game_->SetAutosaveReload(true);
    ASSERT_TRUE(Load(file));
    EXPECT_FALSE(game_->AutosaveReload());
    EXPECT_EQ(game_->PlayKind(), 0);
    EXPECT_EQ(game_->LoadedPlayKind(), 0);
    EXPECT_EQ(std::string(game_->GameName().CString()), "Mill Crossing");
    EXPECT_EQ(game_->TurnTimeLimit(), 60000) << "90,000 ms travels as one whole minute";
}
