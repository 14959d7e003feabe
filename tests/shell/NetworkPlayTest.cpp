// Two machines play a shipped battle over loopback: this process hosts, and starts a second copy of
// the test program that joins it. Each plays as a player would (GO, then the replay to its end and
// done), saves the game after every turn and reads the save back, and writes its unit list and a
// digest of its battle; the host compares the two.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GameFixture.h"
#include "PlayersView.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/Haval.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/PopupMenu.h"
#include "shell/NetworkLink.h"
#include "support/BattleChecker.h"
#include "units/Unit.h"

extern char** environ;

namespace {

constexpr const char* kPortVariable = "KESTRIN_TEST_GUEST_PORT";
constexpr const char* kFolderVariable = "KESTRIN_TEST_GUEST_FOLDER";
constexpr int kBattleGo = 9;
constexpr int kReplayDone = 10;
constexpr int kReplayPaused = 13;
constexpr int32_t kMoveOrder = 20;
constexpr int kLoopbackOctets[4] = {127, 0, 0, 1};
// Real time either machine may take for one stage (a computed minute under the sanitizers
// included) before the test gives up.
constexpr auto kStageLimit = std::chrono::seconds(240);

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Identity of every unit, in list order.
std::string IdentityText(const std::string& units)
{
    std::string text;
    std::istringstream in(units);
    std::string id, rest;
    while (in >> id && std::getline(in, rest))
        text += id + "\n";
    return text;
}

// Identity and position of every unit, in list order, to the last bit.
std::string UnitListText()
{
    std::string text;
    if (!gBattle)
        return text;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        char line[96];
        std::snprintf(line, sizeof(line), "%u %a %a\n", unit->GetIdentityCode(), double(unit->x),
                      double(unit->y));
        text += line;
    }
    return text;
}

// A digest of what both machines must agree on after a turn: the side states, and each unit's
// identity, kind, type, place and losses, in list order. (The facing is left out: the replay's
// drawing turns units at each machine's own frame pace.)
std::string BattleDigest()
{
    if (!gBattle)
        return "";
    std::string text = std::to_string(gBattle->sideState[kAxisSide]) + " " +
                       std::to_string(gBattle->sideState[kAlliedSide]) + "\n";
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        char line[160];
        std::snprintf(line, sizeof(line), "%u %d %d %a %a %d\n", unit->GetIdentityCode(), unit->kind,
                      unit->typeIndex, double(unit->x), double(unit->y), unit->casualties);
        text += line;
    }
    HavalState state;
    HavalInit(state);
    HavalUpdate(state, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint8_t digest[kHavalDigestSize];
    HavalFinal(state, digest);
    std::string hex;
    for (uint8_t b : digest) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

class NetworkPlay : public GameFixture {
  protected:
    void SetUp() override
    {
        Open(1024, 768);
        if (HasFatalFailure())
            return;
        // No pixel is read: a frame is drawn at most once a second of the game's clock, which
        // runs quicker than the real one while a replay plays, so that the two machines spend
        // their time on the game rather than on drawing.
        app().SetFramePacing(true);
        app().SetFrameInterval(kFrameMs);
        shipped_ = CopyShipped(programDir_.Path());
    }
    static constexpr uint32_t kFrameMs = 1000;
    void TearDown() override
    {
        // The checker lets go of the battle before the game deletes it.
        checker_.reset();
        Shutdown();
        GameFixture::TearDown();
    }

    // Steps the game as a player would until the condition holds: dialogs are answered with
    // Enter, a replay that paused at its end is ended. The clock moves with the real time, and
    // quicker while a replay plays. False when the time is up, an alert opened or the other
    // machine is gone.
    bool PlayUntil(const std::function<bool()>& done)
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        while (Clock::now() - start < kStageLimit) {
            const auto now = Clock::now();
            auto ms = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            const int32_t state = game_->NetworkState();
            const bool replaying = InReplay(state) && gBattle && gBattle->playbackMode != kReplayPaused;
            if (replaying)
                ms += 250;
            Step(ms);
            if (game_->NetworkState() == 19 && state != 19 && !replayFolder_.empty())
                std::ofstream(replayFolder_ + "/" + role_ + "-replay" + std::to_string(++replays_))
                    << UnitListText();
            // The minute has come to this machine's replay: computed here, or read from the
            // machine that computed it.
            if (checker_ && InReplay(game_->NetworkState()) && !InReplay(state))
                checker_->AfterMinute();
            if (game_->OpenAlert()) {
                const std::vector<std::string> texts = TextsBelow(game_->OpenAlert());
                ADD_FAILURE() << (otherName_) << " side's alert: " << (texts.empty() ? "" : texts[0]);
                return false;
            }
            if (game_->BriefingPane() || game_->PasswordField())
                Type('\r');
            if (gBattle && InReplay(state) && gBattle->playbackMode == kReplayPaused &&
                game_->ScreenMode() == kScreenModeBattle) {
                gBattle->HandleBattleCommand(kReplayDone);
                if (checker_)
                    checker_->AfterReplay();
            }
            if (done())
                return true;
            if (OtherGone())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no progress in network state " << game_->NetworkState();
        return false;
    }
    virtual bool OtherGone() { return false; }
    // The states of the minute's replay: played, with the opponent's next orders coming in, and
    // with them in.
    static bool InReplay(int32_t state) { return state >= 19 && state <= 21; }

    // The rules' invariants checked on this machine's battle while it plays.
    void CheckTheBattle(const char* name)
    {
        checker_.emplace(name);
        checker_->Attach(*gBattle);
    }
    void ExpectTheBattleChecked()
    {
        ASSERT_TRUE(checker_);
        checker_->Detach();
        ExpectNoneBroken(*checker_);
    }

    // The end of this side's orders: first every mobile squad of the side is sent 150 m toward
    // the middle of the map, so that the minute moves units on both machines.
    static void Go()
    {
        const int32_t side = gGame->LocalSide();
        ObjectList& units = gBattle->UnitList();
        if (!gBattle->inSetup) {
            for (int i = 0; i < units.Count(); ++i) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                if (unit->kind != Unit::kInfantry || unit->side.Raw() != side || !unit->active ||
                    unit->GetSpeedClass() < 2)
                    continue;
                const float toward = unit->x < 500.0f ? 150.0f : -150.0f;
                unit->IssueOrder(unit->x + toward, unit->y, kMoveOrder, nullptr, true, false, false, true);
            }
        }
        gBattle->HandleBattleCommand(kBattleGo);
    }
    bool InOrders() const { return game_->NetworkState() == 6 && gBattle && !gBattle->inSetup; }
    // In orders, or with the opponent's orders for the turn already in (they came during the
    // replay).
    bool InOrdersOrAnswering() const
    {
        return (game_->NetworkState() == 6 || game_->NetworkState() == 12) && gBattle && !gBattle->inSetup;
    }

    // The unit list and the battle's digest go to the shared folder; the game is saved as a
    // player would save it, to be read back at the end.
    void WriteUnits(const std::string& folder, const std::string& name)
    {
        std::ofstream(folder + "/" + name) << UnitListText();
        std::ofstream(folder + "/" + name + "-digest") << BattleDigest();
        const std::string path = userDir_.File("Saved Games/" + name + ".qve");
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 6)) << path;
        game_->WriteSavedGame(out);
        EXPECT_FALSE(out.HasError());
        ASSERT_TRUE(out.Close()) << "the save is whole";
        saves_.emplace_back(path, IdentityText(UnitListText()));
    }
    // Each save of this machine reads back as the battle it saved, unit for unit.
    void ExpectSavesLoad()
    {
        for (const auto& [path, units] : saves_) {
            SCOPED_TRACE(path);
            FileStream in;
            ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5));
            EXPECT_TRUE(game_->ReadSavedGame(in, nullptr));
            in.Close();
            EXPECT_EQ(IdentityText(UnitListText()), units);
        }
    }
    // Waits, without stepping, for the other machine's mark; then both end their orders at once.
    static bool Meet(const std::string& folder, const std::string& mine, const std::string& theirs)
    {
        std::ofstream(folder + "/" + mine) << "ready";
        for (int i = 0; i < 30000; ++i) {
            if (std::ifstream(folder + "/" + theirs))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The waiver key (Ctrl+P: the player's Alt+P).
    static void PressWaiverKey() { Type('p', true); }
    static bool TimerDisabled()
    {
        return gGame->TurnTimerReference() == 0 &&
               TimerAndNoticeLines() == std::vector<std::string>{"Timer Disabled"};
    }
    static bool OpponentRequestShown()
    {
        const std::vector<std::string> lines = TimerAndNoticeLines();
        return !lines.empty() &&
               lines.back() == "Opponent requests that time limit be ignored for this turn.";
    }
    // Once both machines read "Timer Disabled", whatever was still on its way between them has
    // come in, and the view still reads only that.
    void ExpectTimerStaysDisabled(const std::string& folder, const std::string& mine,
                                  const std::string& theirs)
    {
        ASSERT_TRUE(Meet(folder, mine, theirs));
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        ASSERT_TRUE(PlayUntil([&] { return Clock::now() - start > std::chrono::milliseconds(1500); }));
        EXPECT_EQ(gGame->TurnTimerReference(), 0) << mine;
        EXPECT_EQ(TimerAndNoticeLines(), std::vector<std::string>{"Timer Disabled"}) << mine;
        EXPECT_FALSE(gGame->OwnWaiver() || gGame->OpponentWaiver()) << mine;
    }

    // The autosave this machine wrote reads back as a game.
    void ExpectAutosaveLoads()
    {
        const std::string path = userDir_.File("Saved Games/Autosave.qve");
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 5)) << path;
        EXPECT_TRUE(game_->ReadSavedGame(in, nullptr));
        in.Close();
    }

    std::vector<Shipped> shipped_;
    std::optional<BattleChecker> checker_;
    // The path of each save this machine made, with the units it held.
    std::vector<std::pair<std::string, std::string>> saves_;
    const char* otherName_ = "this";
    // Where each replay's opening unit list goes, named by the role and the replay's number.
    std::string replayFolder_;
    std::string role_;
    int replays_ = 0;
};

class NetworkPlayHost : public NetworkPlay {
  protected:
    void TearDown() override
    {
        if (guest_ > 0) {
            int status = 0;
            if (waitpid(guest_, &status, WNOHANG) == 0) {
                kill(guest_, SIGTERM);
                waitpid(guest_, &status, 0);
            }
        }
        NetworkPlay::TearDown();
    }
    bool OtherGone() override
    {
        int status = 0;
        if (guest_ <= 0 || waitpid(guest_, &status, WNOHANG) != guest_)
            return false;
        guest_ = 0;
        guestStatus_ = status;
        ADD_FAILURE() << "the guest ended early";
        return true;
    }
    // Starts this test program again to run the guest's test, joining the port.
    void StartGuest(uint16_t port, const std::string& test = "NetworkPlayGuest.JoinsAndPlaysThreeTurns")
    {
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        ASSERT_GT(length, 0);
        self[length] = 0;
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        environment.push_back(std::string(kPortVariable) + "=" + std::to_string(port));
        environment.push_back(std::string(kFolderVariable) + "=" + shared_.Path().string());
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=" + test;
        char* argv[] = {self, filter.data(), nullptr};
        ASSERT_EQ(posix_spawn(&guest_, self, nullptr, nullptr, argv, envp.data()), 0);
    }
    // Waits for the guest's test to end; its exit status.
    int WaitForGuest()
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        while (guest_ > 0 && Clock::now() - start < kStageLimit) {
            int status = 0;
            if (waitpid(guest_, &status, WNOHANG) == guest_) {
                guest_ = 0;
                return status;
            }
            Step(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return guest_ > 0 ? -1 : guestStatus_;
    }

    TempDir shared_;
    pid_t guest_ = 0;
    int guestStatus_ = -1;
};

class NetworkPlayGuest : public NetworkPlay {
  protected:
    // The guest's join (run by the host's test in a process of its own, which passes the port and
    // the shared folder in the environment): the main screen, the host's port and the loopback
    // address, the join pane (command 75) and its connect (76). Null when the test was started on
    // its own, which then skips.
    Game* JoinTheHost(std::string& folder)
    {
        const char* port = std::getenv(kPortVariable);
        const char* shared = std::getenv(kFolderVariable);
        if (!port || !shared)
            return nullptr;
        otherName_ = "the guest";
        folder = shared;
        Game& game = StartToMainScreen();
        game.SetNetPort(uint32_t(std::atoi(port)));
        for (int i = 0; i < 4; ++i)
            game.SetOption(kOptionLastAddress + i, int8_t(kLoopbackOctets[i]));
        game.HandleCommand(75);
        EXPECT_NE(game.NetPane(), nullptr) << "the join pane";
        game.HandleCommand(76);
        return &game;
    }
};

// The host: loads the first shipped battle, plays the Axis, opens its battlefield, listens, and
// starts the guest. The set-up and the first turn end one after the other (the host first), the
// second turn with both ending their orders at the same moment, the third with the guest first.
TEST_F(NetworkPlayHost, TwoMachinesPlayThreeTurnsAndHoldTheSameBattle)
{
    otherName_ = "the host";
    Game& game = StartToMainScreen();
    ASSERT_FALSE(shipped_.empty());
    ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
    CheckTheBattle("TCP/IP, the host");
    HostNetworkGameOnAnyPort(game);
    ASSERT_TRUE(PlayUntil([&] { return game.NetPane() != nullptr; }));
    ASSERT_NE(gBattle->controlPanel, nullptr);
    EXPECT_FALSE(gBattle->controlPanel->IsVisible()) << "no orders before the guest is in";
    const uint16_t port = TheNetworkLink().LocalPort();
    ASSERT_NE(port, 0);
    StartGuest(port);
    const std::string folder = shared_.Path().string();
    replayFolder_ = folder;
    role_ = "host";

    // Connected, uploaded, and the guest's screen is up.
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 6; }));
    EXPECT_TRUE(gBattle->controlPanel->IsVisible());
    EXPECT_EQ(game.NetPane(), nullptr);
    ASSERT_TRUE(gBattle->inSetup);

    // The set-up: the host's GO first.
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));
    WriteUnits(folder, "host-0");

    // The first turn, the host first.
    int32_t turn = gBattle->currentTurn;
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "host-1");

    // The second turn, both at once.
    turn = gBattle->currentTurn;
    ASSERT_TRUE(Meet(folder, "host-ready", "guest-ready"));
    Go();
    // The guest ends its third turn's orders at once: they may be in before the replay is over.
    ASSERT_TRUE(PlayUntil([&] { return InOrdersOrAnswering() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "host-2");

    // The third turn, the guest first.
    turn = gBattle->currentTurn;
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "host-3");
    ExpectTheBattleChecked();

    const int status = WaitForGuest();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "guest status " << status;
    EXPECT_NE(Slurp(folder + "/host-0"), Slurp(folder + "/host-2")) << "units moved in the two minutes";
    // Each minute starts its replay from the same units on both machines, to the last bit.
    for (const char* r : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("replay ") + r);
        const std::string host = Slurp(folder + "/host-replay" + r);
        EXPECT_FALSE(host.empty());
        EXPECT_EQ(host, Slurp(folder + "/guest-replay" + r));
    }
    // After the set-up and after each turn both hold the same units in the same order at the same
    // positions, to the last bit, though each machine drew the replay at its own frame pace.
    EXPECT_EQ(Slurp(folder + "/host-0"), Slurp(folder + "/guest-0"));
    for (const char* t : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string("after turn ") + t);
        const std::string host = Slurp(folder + "/host-" + t);
        const std::string guest = Slurp(folder + "/guest-" + t);
        EXPECT_FALSE(host.empty());
        EXPECT_EQ(IdentityText(host), IdentityText(guest));
        EXPECT_EQ(host, guest);
    }
    for (const char* t : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(std::string("digest after turn ") + t);
        const std::string host = Slurp(folder + "/host-" + t + "-digest");
        EXPECT_EQ(host.size(), 2 * kHavalDigestSize);
        EXPECT_EQ(host, Slurp(folder + "/guest-" + t + "-digest"));
    }
    ExpectAutosaveLoads();
    ExpectSavesLoad();
}

// The guest (run by the host's test in a process of its own): joins 127.0.0.1, answers the
// dialogs, and ends its orders after the host's have come in, but for the second turn, which both
// end at once, and the third, which it ends first.
TEST_F(NetworkPlayGuest, JoinsAndPlaysThreeTurns)
{
    std::string folder;
    Game* joined = JoinTheHost(folder);
    if (!joined)
        GTEST_SKIP() << "run by NetworkPlayHost";
    Game& game = *joined;
    replayFolder_ = folder;
    role_ = "guest";
    ASSERT_EQ(game.NetworkState(), 5);

    // The game comes down, the battlefield opens, and the set-up begins.
    ASSERT_TRUE(PlayUntil([&] { return gBattle && gBattle->controlPanel && game.NetworkState() == 6; }));
    ASSERT_TRUE(gBattle->inSetup);
    EXPECT_EQ(game.LocalSide(), 1);
    CheckTheBattle("TCP/IP, the guest");

    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));
    WriteUnits(folder, "guest-0");

    int32_t turn = gBattle->currentTurn;
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "guest-1");

    turn = gBattle->currentTurn;
    ASSERT_TRUE(Meet(folder, "guest-ready", "host-ready"));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "guest-2");

    // The third turn: the guest ends its orders first.
    turn = gBattle->currentTurn;
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders() && gBattle->currentTurn > turn; }));
    WriteUnits(folder, "guest-3");
    ExpectTheBattleChecked();
    // The host may still be playing the minute back: the link stays until it is done.
    ASSERT_TRUE(PlayUntil([&] { return bool(std::ifstream(folder + "/host-3")); }));
    ExpectAutosaveLoads();
    ExpectSavesLoad();
}

// Both players waive the one-minute limit, in each order once: in the set-up the host asks first,
// in the first turn the guest. Each time both machines' timers stop and their views read "Timer
// Disabled" with no request line left standing.
TEST_F(NetworkPlayHost, BothPlayersWaiveTheTimeLimitInEitherOrder)
{
    otherName_ = "the host";
    Game& game = StartToMainScreen();
    ASSERT_FALSE(shipped_.empty());
    ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
    // As a player hosts: the Axis plate, then TCP/IP with a limit of one minute.
    game.SetNetPort(0);
    game.HandleCommand(109 + kAxisPlayer);
    game.HandleCommand(117);
    ASSERT_NE(game.TimeLimitPopup(), nullptr);
    game.TimeLimitPopup()->SetSelection(1);
    game.HandleCommand(111);
    ASSERT_TRUE(PlayUntil([&] { return game.NetPane() != nullptr; }));
    ASSERT_EQ(game.TurnTimeLimit(), 60000);
    const uint16_t port = TheNetworkLink().LocalPort();
    ASSERT_NE(port, 0);
    StartGuest(port, "NetworkPlayGuest.WaivesTheTimeLimitWithTheHost");
    const std::string folder = shared_.Path().string();
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 6; }));
    ASSERT_TRUE(gBattle->inSetup);

    // The set-up: the host asks first, the guest agrees.
    PressWaiverKey();
    ASSERT_TRUE(PlayUntil(TimerDisabled));
    ExpectTimerStaysDisabled(folder, "host-setup", "guest-setup");

    // The first turn: the guest asks first, the host agrees.
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));
    EXPECT_NE(game.TurnTimerReference(), 0) << "the limit holds again in the new turn";
    ASSERT_TRUE(Meet(folder, "host-turn", "guest-turn"));
    ASSERT_TRUE(PlayUntil(OpponentRequestShown));
    PressWaiverKey();
    ASSERT_TRUE(PlayUntil(TimerDisabled));
    ExpectTimerStaysDisabled(folder, "host-turn-done", "guest-turn-done");
    std::ofstream(folder + "/host-done") << "done";

    const int status = WaitForGuest();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "guest status " << status;
}

// The guest of the waiver test (run by the host's test in a process of its own).
TEST_F(NetworkPlayGuest, WaivesTheTimeLimitWithTheHost)
{
    std::string folder;
    Game* joined = JoinTheHost(folder);
    if (!joined)
        GTEST_SKIP() << "run by NetworkPlayHost";
    Game& game = *joined;
    ASSERT_TRUE(PlayUntil([&] { return gBattle && gBattle->controlPanel && game.NetworkState() == 6; }));
    ASSERT_EQ(game.TurnTimeLimit(), 60000) << "the host's limit came with the game";

    // The set-up: the host asks first.
    ASSERT_TRUE(PlayUntil(OpponentRequestShown));
    PressWaiverKey();
    ASSERT_TRUE(PlayUntil(TimerDisabled));
    ExpectTimerStaysDisabled(folder, "guest-setup", "host-setup");

    // The host ends the set-up first.
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));
    ASSERT_TRUE(Meet(folder, "guest-turn", "host-turn"));
    // The first turn: the guest asks first.
    PressWaiverKey();
    ASSERT_TRUE(PlayUntil(TimerDisabled));
    ExpectTimerStaysDisabled(folder, "guest-turn-done", "host-turn-done");
    // The link stays until the host is done.
    ASSERT_TRUE(PlayUntil([&] { return bool(std::ifstream(folder + "/host-done")); }));
}

} // namespace

namespace {
// Where every unit of the battle stands, to the last bit.
std::string Positions()
{
    std::string text;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        const auto* unit = static_cast<const Unit*>(units.GetAt(i));
        text += std::to_string(unit->x) + "," + std::to_string(unit->y) + ";";
    }
    return text;
}
} // namespace

// Both players ask for a cease-fire (Alt+C and the alert's yes) in the first turn and end their
// orders: when the orders meet, the battle ends there for both, and the minute they ordered is
// never fought.
TEST_F(NetworkPlayHost, ACeaseFireBothAskedForEndsTheBattleWhenTheOrdersMeet)
{
    otherName_ = "the host";
    Game& game = StartToMainScreen();
    ASSERT_FALSE(shipped_.empty());
    ASSERT_TRUE(LoadAsFromTheList(game, shipped_.front().path));
    HostNetworkGameOnAnyPort(game);
    ASSERT_TRUE(PlayUntil([&] { return game.NetPane() != nullptr; }));
    const uint16_t port = TheNetworkLink().LocalPort();
    ASSERT_NE(port, 0);
    StartGuest(port, "NetworkPlayGuest.AsksForTheCeaseFireToo");
    const std::string folder = shared_.Path().string();
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 6; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));

    // The guest's orders, with its request, come in first.
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Type('c', true);
    for (int i = 0; i < 100 && !game.OpenAlert(); ++i)
        Step(20);
    ASSERT_NE(game.OpenAlert(), nullptr);
    // The alert's OK button stands 141 pixels in and 104 down.
    const Rect bounds = game.OpenAlert()->GetBounds();
    Click(bounds.left + 141 + 20, bounds.top + 104 + 20);
    Pump();
    ASSERT_EQ(game.OpenAlert(), nullptr);
    ASSERT_EQ(gBattle->sideState[kAxisSide], 1);
    const std::string before = Positions();
    Go();
    ASSERT_TRUE(PlayUntil([&] { return gBattle->endReport != nullptr; }));
    EXPECT_EQ(game.NetworkState(), 23);
    EXPECT_EQ(gBattle->sideState[kAxisSide], 1);
    EXPECT_EQ(gBattle->sideState[kAlliedSide], 1);
    EXPECT_EQ(Positions(), before) << "no minute is fought after the cease-fire";
    std::ofstream(folder + "/host-ended") << "ended";
    const int status = WaitForGuest();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "guest status " << status;
}

TEST_F(NetworkPlayGuest, AsksForTheCeaseFireToo)
{
    std::string folder;
    Game* joined = JoinTheHost(folder);
    if (!joined)
        GTEST_SKIP() << "run by NetworkPlayHost";
    Game& game = *joined;
    // The host ends its set-up as soon as the guest is in: its message may come in within the step
    // that sets the guest's battle up, so the guest may never be seen waiting (state 6) before it
    // holds the host's set-up (state 12).
    ASSERT_TRUE(PlayUntil([&] {
        return gBattle && gBattle->controlPanel && (game.NetworkState() == 6 || game.NetworkState() == 12);
    }));
    ASSERT_TRUE(PlayUntil([&] { return game.NetworkState() == 12; }));
    Go();
    ASSERT_TRUE(PlayUntil([&] { return InOrders(); }));

    Type('c', true);
    for (int i = 0; i < 100 && !game.OpenAlert(); ++i)
        Step(20);
    ASSERT_NE(game.OpenAlert(), nullptr);
    // The alert's OK button stands 141 pixels in and 104 down.
    const Rect bounds = game.OpenAlert()->GetBounds();
    Click(bounds.left + 141 + 20, bounds.top + 104 + 20);
    Pump();
    ASSERT_EQ(game.OpenAlert(), nullptr);
    ASSERT_EQ(gBattle->sideState[kAlliedSide], 1);
    const std::string before = Positions();
    Go();
    ASSERT_TRUE(PlayUntil([&] { return gBattle->endReport != nullptr; }));
    EXPECT_EQ(game.NetworkState(), 23);
    EXPECT_EQ(Positions(), before) << "no minute is fought after the cease-fire";
    ASSERT_TRUE(PlayUntil([&] { return bool(std::ifstream(folder + "/host-ended")); }));
}
