// A new player's first battle against the computer, opened the way the screens open it: the side
// the player takes is the side the view shows, the quit question answers, a closed menu leaves
// the next click alone, a damaged file says so, and a saved battle keeps its strengths.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "PlayersView.h"
#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ReplayTimePane.h"
#include "framework/ButtonControl.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/Pane.h"
#include "framework/TextField.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "models/UnitDrawing.h"
#include "platform/Events.h"
#include "render/Renderer.h"
#include "shell/AlertKinds.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "shell/EmailInstructionsWindow.h"
#include "shell/GameOptions.h"
#include "shell/GameSelectionScreen.h"
#include "shell/SavePane.h"
#include "support/ScriptedInput.h"
#include "units/CycleRules.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kAxis = kAxisPlayer, kAllied = kAlliedPlayer;

class FirstBattleTest : public ShippedGameFixture {
  protected:
    const Shipped& Find(const std::string& name)
    {
        const auto it =
            std::find_if(shipped_.begin(), shipped_.end(), [&](const Shipped& s) { return s.file == name; });
        EXPECT_NE(it, shipped_.end()) << name;
        return it == shipped_.end() ? shipped_.front() : *it;
    }
    // A battle (Brennet Crossroads unless named) against the computer as the side given, through
    // the side's plate, the play mode (one player), the side's briefing and the password step, as
    // the screens go.
    void OpenAs(Game& game, int32_t side, const char* battle = "Brennet Crossroads")
    {
        // The real pictures: the alerts' buttons on the 3-D display take their size from them.
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        ASSERT_TRUE(LoadAsFromTheList(game, Find(battle).path));
        game.HandleCommand(109 + side);
        game.HandleCommand(111);
        // The side's briefing, when the battle has one, ends with its own command.
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
    }
    // Alt+Q, then OK on the question in front: the application is left quitting.
    void QuitWithOk(Game& game)
    {
        Type('q', true);
        Pump();
        Step(20);
        Pane* alert = game.OpenAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(app().FrontWindow(), alert);
        // The alert's OK button stands 141 pixels in and 104 down.
        const Rect bounds = alert->GetBounds();
        Click(bounds.left + 141 + 20, bounds.top + 104 + 20);
        Pump();
        Step(20);
        EXPECT_TRUE(app().IsQuitting());
    }
    // Opens a saved game as the main screen's list does, then answers the briefings as they come
    // (the battle's, then the side's) up to the battle screen.
    void LoadSaved(Game& game, const std::string& path)
    {
        auto* stream = new FileStream;
        ASSERT_TRUE(stream->OpenPath(path.c_str(), false, 5));
        PString31 name;
        name.AssignCString("Saved.qve");
        game.StartScenarioFromFile(stream, &name);
        if (game.BriefingPane())
            game.HandleCommand(85);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
    }
    // A click on GO, as the player ends the set-up, and half a second of frames for the orders
    // phase to come up.
    void ClickGoToEndTheSetUp(Battle& battle)
    {
        const Rect orders = battle.ordersPane->GetBounds();
        Click(orders.left + 6 + 44, orders.top + 42 + 20);
        Pump();
        for (int i = 0; i < 10; ++i)
            Step(20);
    }
    // The next-unit key pressed until it comes to a unit that fits, at most the number of presses
    // given; none when it never does.
    template <typename Fits> Unit* NextUnitThat(Battle& battle, int presses, Fits fits)
    {
        for (int i = 0; i < presses; ++i) {
            Type('+');
            Pump();
            Step(20);
            Unit* s = battle.selectedUnit;
            if (s && fits(*s))
                return s;
        }
        return nullptr;
    }
};

} // namespace

// The battle opens on the player's own side: its camera, over its own set-up zone, that zone
// outlined, and the fog of war seen from that side.
TEST_F(FirstBattleTest, TheBattleOpensOverThePlayersOwnZone)
{
    for (int32_t side : {kAxis, kAllied}) {
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(OpenAs(game, side));
        ASSERT_TRUE(gBattle->inSetup);
        ExpectTheViewOfSide(side, "against the computer");
        Shutdown();
        Open(800, 600);
    }
}

// A saved game opens on the side it was saved by, on a machine just started: through the main
// screen's list, the briefing and the side's plate as a player loads it.
TEST_F(FirstBattleTest, ASavedGameOpensOnTheSideItWasSavedFor)
{
    for (int32_t side : {kAxis, kAllied}) {
        const std::string path = userDir_.File(side == kAxis ? "Axis set-up.qve" : "Allied set-up.qve");
        {
            Game& game = StartToMainScreen();
            ASSERT_NO_FATAL_FAILURE(OpenAs(game, side));
            ASSERT_NO_FATAL_FAILURE(Save(game, path));
        }
        Shutdown();
        Open(800, 600);
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(LoadSaved(game, path));
        ASSERT_TRUE(gBattle->inSetup);
        ExpectTheViewOfSide(side, side == kAxis ? "an Axis save" : "an Allied save");
        Shutdown();
        Open(800, 600);
    }
}

// Alt+Q in the battle asks whether to quit, and OK quits; so it does straight after loading a
// saved game.
TEST_F(FirstBattleTest, TheQuitQuestionInTheBattleAnswersOk)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    ASSERT_NO_FATAL_FAILURE(QuitWithOk(game));
}

// Straight after a saved game is loaded, Alt+Q asks and OK quits.
TEST_F(FirstBattleTest, TheQuitQuestionAnswersOkStraightAfterALoad)
{
    const std::string path = userDir_.File("Before quitting.qve");
    {
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
        ASSERT_NO_FATAL_FAILURE(Save(game, path));
    }
    Shutdown();
    Open(800, 600);
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(LoadSaved(game, path));
    ASSERT_NO_FATAL_FAILURE(QuitWithOk(game));
}

// The set-up's orders menu goes with Escape, and the next click on GO ends the set-up.
TEST_F(FirstBattleTest, EscapeClosesTheMenuAndTheNextClickOnGoCounts)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAxis));
    Battle& battle = *gBattle;
    Battlefield& map = *battle.GetBattlefield();
    Unit* own = battle.FindFirstUnitOfSide(SideNumber(kAxis));
    ASSERT_NE(own, nullptr);
    battle.SelectUnit(own);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    Type(27);
    Pump();
    Step(20);
    EXPECT_FALSE(map.IsMenuOpen());
    EXPECT_EQ(app().FrontWindow(), nullptr);
    ASSERT_TRUE(battle.inSetup);
    const Rect orders = battle.ordersPane->GetBounds();
    Click(orders.left + 6 + 44, orders.top + 42 + 20);
    Pump();
    Step(20);
    EXPECT_FALSE(battle.inSetup) << "the first click on GO ends the set-up";
}

// A saved game cut short is listed, and choosing it tells the player it is damaged, over the main
// screen the game comes back to.
TEST_F(FirstBattleTest, ADamagedSaveSaysSoOverTheMainScreen)
{
    Game& game = StartToMainScreen();
    const std::string whole = Find("Brennet Crossroads").path;
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes(2000);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(in.gcount(), 2000);
    const std::string cut = userDir_.File("Cut short.qve");
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FileStream* stream = new FileStream;
    ASSERT_TRUE(stream->OpenPath(cut.c_str(), false, 5));
    PString31 name;
    name.AssignCString("Cut short.qve");
    game.StartScenarioFromFile(stream, &name);
    Pump();
    Step(20);
    Step(20);
    EXPECT_EQ(gBattle, nullptr);
    ASSERT_NE(game.OpenAlert(), nullptr) << "the damaged-file alert stays up";
    EXPECT_EQ(TextsBelow(game.OpenAlert()), (std::vector<std::string>{"File is damaged or incomplete."}));
    EXPECT_EQ(app().FrontWindow(), game.OpenAlert());
    // OK closes it and the main screen is there.
    const Rect bounds = game.OpenAlert()->GetBounds();
    Click(bounds.left + 262 + 20, bounds.top + 104 + 20);
    Pump();
    Step(20);
    EXPECT_EQ(game.OpenAlert(), nullptr);
}

// The sides' strengths are worked out again when a game is read: the panel shows after the load
// what it showed before the save.
TEST_F(FirstBattleTest, StrengthsAreTheSameAfterALoad)
{
    Game& game = StartToMainScreen();
    ASSERT_TRUE(LoadAsFromTheList(game, Find("Brennet Crossroads").path));
    game.SetHumanPlayers(1);
    game.SetLocalSide(kAllied);
    Battle& battle = *gBattle;
    battle.inSetup = 0;
    ObjectList& units = battle.UnitList();
    int hit = 0;
    for (int i = 0; i < units.Count() && hit < 3; ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == Unit::kInfantry && unit->side == kAlliedByte && unit->GetRemainingMen() > 3) {
            unit->casualties += 3;
            ++hit;
        }
    }
    battle.ComputeSideStrengths();
    const float before[2] = {battle.sideStrength[kAxisSide], battle.sideStrength[kAlliedSide]};
    ASSERT_LT(before[kAllied], 0.99f);
    const std::string path = userDir_.File("Strength.qve");
    ASSERT_NO_FATAL_FAILURE(Save(game, path));
    ASSERT_NO_FATAL_FAILURE(ReadBack(game, path));
    for (int side : {kAxis, kAllied})
        EXPECT_FLOAT_EQ(gBattle->sideStrength[SideNumber(side)], before[side]) << side;
}

namespace {

void CollectButtons(Pane* pane, std::vector<ButtonControl*>& out)
{
    for (int i = 0; i < pane->ChildCount(); ++i) {
        Pane* child = pane->ChildAt(i);
        if (auto* button = dynamic_cast<ButtonControl*>(child))
            out.push_back(button);
        CollectButtons(child, out);
    }
}

bool Overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// At 800 x 600 the camera buttons, GO and the replay's clock all stand whole on the screen and
// none covers another.
TEST_F(FirstBattleTest, TheControlPanelFitsEightHundredPixels)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    Battle& battle = *gBattle;
    const Rect clock = battle.replayTimePane->GetBounds();
    EXPECT_LE(clock.right, 800);
    std::vector<ButtonControl*> buttons;
    CollectButtons(battle.controlPanel, buttons);
    std::vector<Rect> camera;
    Rect go{};
    for (ButtonControl* b : buttons) {
        if (b->Command() >= 1 && b->Command() <= 8 && b->Parent() != battle.replayPane)
            camera.push_back(b->GetBounds());
        if (b->Parent() == battle.ordersPane)
            go = b->GetBounds();
    }
    ASSERT_EQ(camera.size(), 8u);
    ASSERT_GT(go.right, go.left);
    EXPECT_LE(go.right, 800);
    const Rect plate = battle.ordersPane->GetBounds();
    for (const Rect& r : camera) {
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, 800);
        EXPECT_LE(r.right, plate.left) << "a camera button under the GO plate at x " << r.left;
        EXPECT_FALSE(Overlaps(r, go));
        EXPECT_FALSE(Overlaps(r, clock));
    }
}

// The e-mail notice names Escape only while Escape minimises (Alt+: turns that on).
TEST_F(FirstBattleTest, TheEmailNoticeNamesOnlyAKeyThatWorks)
{
    Game& game = StartToMainScreen();
    for (int escape : {0, 1}) {
        game.SetOption(kOptionEscapeMinimises, static_cast<int8_t>(escape));
        auto* window = new EmailInstructionsWindow;
        window->Build();
        const std::vector<std::string> lines = TextsBelow(window);
        ASSERT_EQ(lines.size(), 5u);
        if (escape)
            EXPECT_EQ(lines[3], "desktop by pressing the ESC key (or ALT-TAB) and email the file.");
        else
            EXPECT_EQ(lines[3], "desktop by pressing ALT-TAB and email the file.");
        delete window;
    }
}

// An untouched orders phase draws no frame after the first: the same frame would be drawn again.
// A camera move, a selection or a moving cursor brings the next one; a second without any still
// draws one, so that nothing the signature misses stays unseen.
TEST_F(FirstBattleTest, AStillBattleScreenIsNotDrawnAgain)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    app().SetFramePacing(false);
    for (int i = 0; i < 5; ++i)
        Step(20);
    const uint32_t settled = app().FramesDrawn();
    for (int i = 0; i < 40; ++i)
        Step(20);
    EXPECT_EQ(app().FramesDrawn(), settled) << "an untouched screen was drawn again";

    Battlefield& map = *gBattle->GetBattlefield();
    map.CameraMove(3, 3.0f);
    Step(20);
    Step(20);
    EXPECT_GT(app().FramesDrawn(), settled) << "the camera moved";
    const uint32_t moved = app().FramesDrawn();
    Step(20);
    Step(20);
    EXPECT_EQ(app().FramesDrawn(), moved);
    gBattle->SelectUnit(gBattle->FindFirstUnitOfSide(SideNumber(kAllied)));
    Step(20);
    EXPECT_GT(app().FramesDrawn(), moved) << "a unit was selected";
    const uint32_t selected = app().FramesDrawn();
    Step(1200);
    Step(20);
    EXPECT_GT(app().FramesDrawn(), selected) << "a second went by";
}

// The battle screen under a dialog (the quit question) is not drawn again while nothing moves.
TEST_F(FirstBattleTest, AStillDialogOverTheBattleIsNotDrawnAgain)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    app().SetFramePacing(false);
    Type('q', true);
    Pump();
    for (int i = 0; i < 5; ++i)
        Step(20);
    ASSERT_NE(game.OpenAlert(), nullptr);
    const uint32_t settled = app().FramesDrawn();
    for (int i = 0; i < 40; ++i)
        Step(20);
    EXPECT_EQ(app().FramesDrawn(), settled) << "an untouched dialog was drawn again";
}

namespace {

struct NotedTexts {
    std::vector<std::string> texts;
    static void Note(const PString& text, int32_t, int32_t, uint8_t, uint8_t, uint8_t, void* self)
    {
        static_cast<NotedTexts*>(self)->texts.emplace_back(text.CString());
    }
};

} // namespace

// A Fast and an Assault path plotted as a player plots them (the next-unit key, Space at the unit,
// the order's letter, a click on the ground) read their own order, not "Move".
TEST_F(FirstBattleTest, APlottedPathReadsItsOwnOrder)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    Battle& battle = *gBattle;
    ClickGoToEndTheSetUp(battle);
    ASSERT_FALSE(battle.inSetup);
    NotedTexts noted;
    Battlefield::SetViewTextListener(NotedTexts::Note, &noted);
    struct Case {
        uint8_t letter;
        const char* label;
    };
    for (const Case c : {Case{'f', "Fast"}, Case{'a', "Assault"}}) {
        Unit* unit = NextUnitThat(battle, 40, [](Unit& s) {
            return s.kind == Unit::kInfantry && s.waypointCount == 0 && s.IsCommandAllowed(31) &&
                   s.IsCommandAllowed(22);
        });
        ASSERT_NE(unit, nullptr);
        int32_t sx = 0, sy = 0;
        unit->GetScreenPosition(&sx, &sy);
        Type(' ');
        Pump();
        Step(20);
        ASSERT_TRUE(battle.GetBattlefield()->IsMenuOpen());
        Type(c.letter);
        Pump();
        Step(20);
        // The frames drawn once the waypoint stands: the one the click brings, and one more a
        // second later even when nothing moves.
        noted.texts.clear();
        Click(sx + 80, sy + 10);
        Pump();
        Step(20);
        Step(1100);
        ASSERT_GE(unit->waypointCount, 1) << c.label;
        EXPECT_NE(std::find(noted.texts.begin(), noted.texts.end(), c.label), noted.texts.end()) << c.label;
        EXPECT_EQ(std::find(noted.texts.begin(), noted.texts.end(), "Move"), noted.texts.end()) << c.label;
    }
    Battlefield::SetViewTextListener(nullptr, nullptr);
}

// In the battle whose armoured infantry starts aboard its half-tracks, a Move plotted for a riding
// squad as a player plots it (the next-unit key to the squad, Space, M, a click on the ground) reads
// "Move / Disembark" at its first waypoint.
TEST_F(FirstBattleTest, APathPlottedForARidingSquadReadsDisembark)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied, "Ostrand Ridge"));
    Battle& battle = *gBattle;
    ClickGoToEndTheSetUp(battle);
    ASSERT_FALSE(battle.inSetup);
    Unit* rider =
        NextUnitThat(battle, 80, [](Unit& s) { return s.kind == Unit::kInfantry && s.IsPassenger(false); });
    ASSERT_NE(rider, nullptr) << "the next-unit key comes to a riding squad";
    int32_t sx = 0, sy = 0;
    rider->GetScreenPosition(&sx, &sy);
    Type(' ');
    Pump();
    Step(20);
    ASSERT_TRUE(battle.GetBattlefield()->IsMenuOpen());
    Type('m');
    Pump();
    Step(20);
    NotedTexts noted;
    Battlefield::SetViewTextListener(NotedTexts::Note, &noted);
    Click(sx + 80, sy + 10);
    Pump();
    Step(20);
    Step(1100);
    Battlefield::SetViewTextListener(nullptr, nullptr);
    ASSERT_EQ(rider->waypointCount, 1);
    EXPECT_TRUE(rider->IsPassenger(false));
    EXPECT_NE(std::find(noted.texts.begin(), noted.texts.end(), "Move / Disembark"), noted.texts.end());
}

// A Move plotted for a squad as a player plots it, then its waypoint's marker pressed with the
// mouse where the view shows it: held, the waypoint is picked (the frame drawn round the marker
// asks for its colour); released and pressed again, it is let go.
TEST_F(FirstBattleTest, PressingAWaypointsMarkerPicksTheWaypoint)
{
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied, "Ostrand Ridge"));
    Battle& battle = *gBattle;
    ClickGoToEndTheSetUp(battle);
    ASSERT_FALSE(battle.inSetup);
    Unit* squad = NextUnitThat(battle, 80, [](Unit& s) {
        return s.kind == Unit::kInfantry && !s.IsPassenger(false) && s.waypointCount == 0 &&
               s.IsCommandAllowed(20);
    });
    ASSERT_NE(squad, nullptr);
    int32_t sx = 0, sy = 0;
    squad->GetScreenPosition(&sx, &sy);
    Type(' ');
    Pump();
    Step(20);
    ASSERT_TRUE(battle.GetBattlefield()->IsMenuOpen());
    Type('m');
    Pump();
    Step(20);
    Click(sx + 60, sy - 60);
    Pump();
    Step(20);
    Step(200);
    ASSERT_EQ(squad->waypointCount, 1);
    ASSERT_EQ(battle.selectedUnit, squad);
    ASSERT_EQ(battle.selectedIndex, -1);

    // The marker stands on the waypoint, its middle one marker size up.
    const Waypoint& w = squad->waypoints[0];
    const Battlefield& map = *battle.GetBattlefield();
    const float s = WaypointMarkerSize(map.ViewLevel(Battlefield::ViewedSide()));
    float mx = w.x, my = w.y;
    ASSERT_TRUE(gRenderer->ProjectPoint(&mx, &my, w.height + s, false));
    const auto px = static_cast<int>(mx), py = static_cast<int>(my);

    scripted::Press(px, py);
    Pump();
    Step(20);
    Step(200);
    EXPECT_EQ(battle.selectedIndex, 0) << "held on the marker at " << px << ", " << py;
    scripted::Release(px, py);
    Pump();
    Step(20);
    EXPECT_EQ(battle.selectedIndex, 0) << "the release keeps the pick";
    EXPECT_EQ(battle.selectedUnit, squad);

    Click(px, py);
    Pump();
    Step(20);
    EXPECT_EQ(battle.selectedIndex, -1) << "a press and release on the picked marker lets it go";
    EXPECT_EQ(battle.selectedUnit, squad);
}

// The largest frame, the one a 1920 x 1080 desktop shows (1,280 x 960): in the night battle and
// in a daylight one, Assault, Fast, Sneak and Hunt paths plotted as a player plots them read their
// own order at their waypoint and nowhere "Move", and the path holds that one waypoint: by a right
// press on the squad and a click on the order's row; by the right press and the order's letter, the
// pointer still resting on the squad; and by a click on the squad and the letter alone. A friendly
// unit under the pointer while an order is plotted is only offered as a ride, never moved aside.
TEST_F(FirstBattleTest, PathsPlottedAtTheLargestFrameReadTheirOwnOrder)
{
    struct Battle {
        const char* file;
        int32_t side;
    };
    struct Order {
        int32_t code;
        uint8_t letter;
        const char* label;
    };
    const Order orders[] = {{22, 'a', "Assault"}, {31, 'f', "Fast"}, {30, 's', "Sneak"}, {21, 'e', "Hunt"}};
    for (const Battle b : {Battle{"Merrow Wood by Night", kAllied}, Battle{"Brennet Crossroads", kAxis}}) {
        Shutdown();
        Open(1280, 960);
        Game& game = StartToMainScreen();
        OpenAs(game, b.side, b.file);
        if (HasFatalFailure())
            return;
        ::Battle& battle = *gBattle;
        const Rect panel = battle.ordersPane->GetBounds();
        ASSERT_EQ(panel.top, 960 - 90);
        Click(panel.left + 6 + 44, panel.top + 42 + 20);
        Pump();
        for (int i = 0; i < 10; ++i)
            Step(20);
        ASSERT_FALSE(battle.inSetup) << b.file;
        NotedTexts noted;
        Battlefield::SetViewTextListener(NotedTexts::Note, &noted);
        Battlefield& map = *battle.GetBattlefield();
        enum Way { kMenuRow, kMenuLetter, kLetter };
        for (const Way way : {kMenuRow, kMenuLetter, kLetter}) {
            for (const Order& o : orders) {
                const char* how = way == kMenuRow      ? ", menu row, "
                                  : way == kMenuLetter ? ", menu letter, "
                                                       : ", letter, ";
                const std::string what = std::string(b.file) + how + o.label;
                Unit* unit = nullptr;
                int32_t sx = 0, sy = 0;
                for (int i = 0; i < 60 && !unit; ++i) {
                    Type('+');
                    Pump();
                    Step(20);
                    Unit* s = battle.selectedUnit;
                    if (!s || s->kind != Unit::kInfantry || s->waypointCount != 0 ||
                        !s->IsCommandAllowed(o.code))
                        continue;
                    // A squad standing well inside the view, with room below it for the click,
                    // that a press where it stands finds (not one behind a house or a tree).
                    s->GetScreenPosition(&sx, &sy);
                    if (sx <= 200 || sx >= 1080 || sy <= 100 || sy >= 800)
                        continue;
                    if (way != kLetter)
                        scripted::Click(sx, sy, true);
                    else
                        Click(sx, sy);
                    Pump();
                    Step(20);
                    if (battle.selectedUnit != s || map.IsMenuOpen() != (way != kLetter)) {
                        map.CloseOrdersMenu();
                        continue;
                    }
                    unit = s;
                }
                if (!unit) {
                    ADD_FAILURE() << what << ": no squad in view takes the order";
                    continue;
                }
                if (way != kLetter) {
                    BattlePopupMenu* menu = map.OpenMenu();
                    ASSERT_NE(menu, nullptr) << what;
                    EXPECT_LE(menu->GetBounds().bottom, panel.top) << what;
                    const Pane* row = nullptr;
                    for (int i = 0; i < menu->ChildCount() && !row; ++i) {
                        const auto* item = dynamic_cast<const PopupMenuItem*>(menu->ChildAt(i));
                        if (item && item->Command() == o.code)
                            row = item;
                    }
                    ASSERT_NE(row, nullptr) << what;
                    const Rect r = row->GetBounds();
                    if (way == kMenuRow)
                        Click(r.left + 40, r.top + 10);
                    else
                        Type(o.letter);
                } else {
                    Type(o.letter);
                }
                // The pointer stays where it was a moment: plotting follows it from there.
                for (int i = 0; i < 3; ++i)
                    Step(20);
                Pump();
                Step(20);
                ASSERT_FALSE(map.IsMenuOpen()) << what;
                noted.texts.clear();
                Click(sx + 80, sy + 10);
                Pump();
                Step(20);
                Step(1100);
                ASSERT_EQ(unit->waypointCount, 1) << what;
                EXPECT_EQ(unit->waypoints[0].orderType, FindOrderTypeIndex(o.code)) << what;
                EXPECT_NE(std::find(noted.texts.begin(), noted.texts.end(), o.label), noted.texts.end())
                    << what;
                EXPECT_EQ(std::find(noted.texts.begin(), noted.texts.end(), "Move"), noted.texts.end())
                    << what;
                // The squad's path goes again, so that a later case may take the squad and no
                // marker of it stands in the way.
                unit->ClearWaypoints();
                Step(20);
            }
        }
        Battlefield::SetViewTextListener(nullptr, nullptr);
    }
}

namespace {

// The battle view's pixels (the screen above the control panel) of the frame on hand.
std::vector<uint16_t> ViewPixels(Application& app)
{
    const platform::Surface565& frame = app.Frame();
    const int rows = frame.height - 90;
    std::vector<uint16_t> pixels;
    pixels.reserve(static_cast<size_t>(frame.width * rows));
    for (int y = 0; y < rows; ++y)
        pixels.insert(pixels.end(), frame.Row(y), frame.Row(y) + frame.width);
    return pixels;
}

} // namespace

// The pointer resting at the top edge of the screen moves the view ahead, and the player sees it
// go: every second shows a new picture, at the sizes a player runs the game at.
TEST_F(FirstBattleTest, ThePointerRestingAtTheTopEdgeMovesTheViewOnScreen)
{
    for (const auto& size : {std::pair{1024, 768}, std::pair{1280, 960}}) {
        SCOPED_TRACE(size.first);
        Shutdown();
        Open(size.first, size.second);
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
        Battle& battle = *gBattle;
        // GO ends the set-up: the orders phase.
        ClickGoToEndTheSetUp(battle);
        ASSERT_FALSE(battle.inSetup);
        Battlefield& map = *battle.GetBattlefield();
        const SideNumber side = game.ViewedSide();
        scripted::Move(size.first / 2, 0);
        Pump();
        Step(20);
        std::vector<uint16_t> before = ViewPixels(app());
        float y = map.CameraY(side), x = map.CameraX(side);
        for (int second = 1; second <= 3; ++second) {
            for (int i = 0; i < 10; ++i)
                Step(100);
            const std::vector<uint16_t> now = ViewPixels(app());
            EXPECT_NE(now, before) << "the picture at " << second << " s is the one before";
            EXPECT_TRUE(map.CameraX(side) != x || map.CameraY(side) != y) << "the camera stood still";
            before = now;
            x = map.CameraX(side);
            y = map.CameraY(side);
        }
    }
}

// "+" selects the next unit and brings it to the middle of the view, at the level the player
// looks from, near or high.
TEST_F(FirstBattleTest, TheNextUnitKeyBringsTheUnitToTheMiddleOfTheView)
{
    Shutdown();
    Open(1024, 768);
    Game& game = StartToMainScreen();
    ASSERT_NO_FATAL_FAILURE(OpenAs(game, kAllied));
    Battle& battle = *gBattle;
    const float middleX = 1024 / 2.0f, middleY = (768 - 90) / 2.0f;
    // The level keys "1" to "9" choose levels 0 to 8.
    for (const uint8_t level : {'2', '3', '4', '5', '7'}) {
        SCOPED_TRACE(std::string("level key ") + static_cast<char>(level));
        Type(level);
        Pump();
        for (int i = 0; i < 30; ++i)
            Step(20);
        for (int press = 0; press < 3; ++press) {
            Type('+');
            Pump();
            for (int i = 0; i < 3; ++i)
                Step(20);
            Unit* unit = battle.selectedUnit;
            ASSERT_NE(unit, nullptr);
            battle.GetBattlefield()->InvalidateView();
            app().DrawFrame();
            float sx = unit->x, sy = unit->y;
            ASSERT_TRUE(gRenderer->ProjectPoint(&sx, &sy, unit->GetElevation(), false))
                << "the unit is out of the view";
            EXPECT_NEAR(sx, middleX, 12.0f);
            EXPECT_NEAR(sy, middleY, 12.0f);
        }
    }
}

// The save box offers a name of its own, so that the saved game and its battle are told apart
// in the list: the battle's name with its set-up or its turn. Once saved, the game's own name is
// offered as it stands.
TEST_F(FirstBattleTest, TheSaveBoxOffersANameThatIsNotTheBattles)
{
    for (const bool afterSetup : {false, true}) {
        SCOPED_TRACE(afterSetup ? "orders" : "set-up");
        Shutdown();
        Open(800, 600);
        Game& game = StartToMainScreen();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        // The battle's row on the list, and PLAY: the game is read from the battle's own file.
        game.HandleCommand(66);
        game.HandleCommand(67);
        GameSelectionScreen* list = game.SelectionScreen();
        ASSERT_NE(list, nullptr);
        int32_t row = -1;
        for (int32_t i = 0; i < list->EntryCount(0) && row < 0; ++i) {
            PString63 listed;
            list->ListedFileName(0, i, listed);
            if (std::string(listed.CString()) == "Merrow Wood by Night")
                row = i + 1;
        }
        ASSERT_GT(row, 0);
        list->MouseDown(40, GameSelectionScreen::kFirstRowTop + GameSelectionScreen::kRowHeight * row + 5,
                        false, false, false);
        game.HandleCommand(72);
        if (game.BriefingPane())
            game.HandleCommand(85);
        game.HandleCommand(109 + kAllied);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        Step(10);
        if (afterSetup) {
            ClickGoToEndTheSetUp(*gBattle);
            ASSERT_FALSE(gBattle->inSetup);
        }
        const std::string name = afterSetup ? "Merrow Wood by Night turn 1" : "Merrow Wood by Night set-up";
        // Alt+S, the battle screen's save key; Return saves under the name offered.
        for (int save = 0; save < 2; ++save) {
            Type('s', true);
            Pump();
            Step(20);
            ASSERT_NE(game.SavePaneShown(), nullptr);
            PString255 offered;
            game.SavePaneShown()->NameField()->GetText(offered);
            EXPECT_EQ(std::string(offered.CString()), name);
            Type(13);
            Pump();
            Step(20);
            EXPECT_EQ(game.SavePaneShown(), nullptr);
            EXPECT_EQ(game.OpenAlert(), nullptr) << "the game's own file is replaced without a question";
            EXPECT_TRUE(std::filesystem::exists(userDir_.Path() / "Saved Games" / (name + ".qve")));
        }
    }
}

namespace {

double Luminance565(uint16_t pixel)
{
    auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const int r = (pixel >> 11 & 31) * 255 / 31, g = (pixel >> 5 & 63) * 255 / 63,
              b = (pixel & 31) * 255 / 31;
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double Contrast565(uint16_t a, uint16_t b)
{
    const double la = Luminance565(a), lb = Luminance565(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Over the snow and the white sky of a winter battle the set-up's lines at the top of the view
// (the phase and the two tips) read: every edge of their pale letters meets a dark pixel.
TEST_F(FirstBattleTest, TheSetUpLinesReadOverASnowSky)
{
    for (const int32_t side : {kAxis, kAllied}) {
        SCOPED_TRACE(side == kAxis ? "Axis" : "Allied");
        Shutdown();
        // The game's own pictures from the start: the 3-D view's letters are among them.
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        Open(1024, 768);
        // The tips show until a menu is first opened in a run; this program's earlier tests may
        // have opened one, where a player's first battle has not.
        gShowTips = 1;
        Game& game = StartToMainScreen();
        ASSERT_NO_FATAL_FAILURE(OpenAs(game, side, "Hollin Forest"));
        ASSERT_TRUE(gBattle->inSetup);
        gBattle->GetBattlefield()->InvalidateView();
        app().RootPane()->Invalidate();
        app().DrawFrame();
        const platform::Surface565& frame = app().Frame();
        int letters = 0, paleEdges = 0;
        for (const uint16_t pale : {app().MakePixel(255, 255, 150), app().MakePixel(255, 255, 220)}) {
            for (int y = 2; y < 52; ++y) {
                for (int x = 1; x < frame.width - 1; ++x) {
                    if (frame.Row(y)[x] != pale)
                        continue;
                    ++letters;
                    for (const auto& [dx, dy] :
                         {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                        const uint16_t next = frame.Row(y + dy)[x + dx];
                        if (next != pale && Contrast565(next, pale) < 4.5)
                            ++paleEdges;
                    }
                }
            }
        }
        EXPECT_GT(letters, 500) << "the set-up lines were not drawn";
        EXPECT_EQ(paleEdges, 0) << "of " << letters << " letter pixels";
    }
}
