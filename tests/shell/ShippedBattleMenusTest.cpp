// The battle screen's menus, plotting feedback and data sheet over a shipped battle at 800 x 600,
// drawn as the game draws them and saved for a person to look at.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "shell/UnitDataSheet.h"
#include "support/PngWriter.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

constexpr float kRadians = 0.017453292f;

class ShippedBattleMenusTest : public ShippedGameFixture {
  protected:
    void Save(const char* name)
    {
        app().DrawFrame();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(name, f.pixels, f.width, f.height, f.pitch));
    }
    // The camera some way behind the unit, looking at it along the heading.
    void LookAt(Battlefield& map, const Unit& unit, float headingDegrees)
    {
        const float a = headingDegrees * kRadians;
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, unit.x - 60.0f * std::cos(a), unit.y - 60.0f * std::sin(a), a, 2);
        map.InvalidateView();
    }
    // The battle of tanks, guns and infantry, loaded from the list with the real pictures and
    // opened as one player on the Axis side without fog of war sees it.
    void OpenRidge() { OpenBattle("Ostrand Ridge", 0); }
    void OpenBattle(const char* name, int32_t localSide)
    {
        Game& game = gGame ? *gGame : StartToMainScreen();
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const auto ridge = std::find_if(shipped_.begin(), shipped_.end(),
                                        [name](const Shipped& s) { return s.file == name; });
        ASSERT_NE(ridge, shipped_.end());
        ASSERT_TRUE(LoadAsFromTheList(game, ridge->path)) << ridge->file;
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(localSide);
        game.SetFogOfWar(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(0);
    }
};

// The first unit of the kind on the map, the local player's when asked.
Unit* FindUnit(Battle& battle, int32_t kind, bool ownSquad)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->kind == kind && unit->active && (!ownSquad || (unit->IsLocalPlayers() && unit->IsSquad())))
            return unit;
    }
    return nullptr;
}

bool HasRow(const BattlePopupMenu& menu, int32_t code)
{
    for (int i = 0; i < menu.RowCount(); ++i)
        if (menu.CodeAt(i) == code)
            return true;
    return false;
}

} // namespace

TEST_F(ShippedBattleMenusTest, OrdersFeedbackAndTheDataSheetOverAShippedBattle)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Game& game = *gGame;
    Battle& battle = *gBattle;
    // With the battle's pictures loaded every man wears both his uniforms and every weapon model
    // its pictures, before any set-up step has touched the units.
    int infantry = 0, armed = 0;
    ObjectList& all = battle.UnitList();
    for (int i = 0; i < all.Count(); ++i) {
        auto* unit = static_cast<Unit*>(all.GetAt(i));
        auto* man = unit->kind == Unit::kInfantry ? static_cast<InfantryUnit*>(unit) : nullptr;
        if (!man)
            continue;
        ++infantry;
        for (int look = 0; look < 2; ++look)
            for (int slot = 0; slot < InfantryUnit::kUniformPieces; ++slot)
                EXPECT_NE(man->uniformPictures[look][slot], nullptr)
                    << "unit " << i << " look " << look << " slot " << slot << " picture "
                    << man->uniformNumbers[look][slot];
        // Each picture the weapon's model names (a gun's parts, a carried weapon's two) is loaded.
        bool modelled = false;
        for (int slot = 0; slot < InfantryUnit::kModelPictureSlots; ++slot) {
            if (man->modelPictureNumbers[slot] < 0)
                continue;
            modelled = true;
            EXPECT_NE(man->modelPictureSlots[slot], nullptr)
                << "unit " << i << " model picture " << man->modelPictureNumbers[slot];
        }
        armed += modelled ? 1 : 0;
    }
    EXPECT_GT(infantry, 10);
    EXPECT_GT(armed, 0);
    Battlefield& map = *battle.GetBattlefield();
    Unit* squad = FindUnit(battle, Unit::kInfantry, true);
    ASSERT_NE(squad, nullptr);
    // During the set-up a squad is given its cover arc among its placing orders.
    ASSERT_TRUE(battle.inSetup);
    battle.SelectUnit(squad);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    EXPECT_TRUE(HasRow(*map.OpenMenu(), 57));
    EXPECT_TRUE(HasRow(*map.OpenMenu(), 45));
    map.DeleteOpenMenu();
    // The set-up ends: the first orders phase.
    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    const float heading = squad->side.Raw() == 1 ? 90.0f : 270.0f;
    LookAt(map, *squad, heading);
    battle.SelectUnit(squad);
    app().DrawFrame();
    int32_t sx = 0, sy = 0;
    squad->GetScreenPosition(&sx, &sy);

    // The squad's orders menu, opened where the player pressed on it.
    map.plotOriginScreen[0] = sx;
    map.plotOriginScreen[1] = sy;
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    EXPECT_GE(map.OpenMenu()->RowCount(), 5);
    // The riflemen's small arms take area fire and watch a cover arc.
    EXPECT_TRUE(HasRow(*map.OpenMenu(), 38));
    EXPECT_TRUE(HasRow(*map.OpenMenu(), 40));
    EXPECT_TRUE(HasRow(*map.OpenMenu(), 45));
    Save("shipped-orders-menu.png");
    map.DeleteOpenMenu();

    // A move plotted 120 m ahead: its line and the terrain there.
    const float a = heading * kRadians;
    const float px = squad->x + 120.0f * std::cos(a) + 30.0f, py = squad->y + 120.0f * std::sin(a);
    map.ApplyMenuOrder(20, 0);
    EXPECT_EQ(game.ScreenMode(), 2);
    map.cursorUnit = nullptr;
    map.cursorPoint[0] = px;
    map.cursorPoint[1] = py;
    map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
    map.noteFeedback = 1;
    map.notedFeedback.clear();
    Save("shipped-move-plotted.png");
    EXPECT_FALSE(map.notedFeedback.empty());
    app().ReleaseMouse();
    game.SetScreenMode(0);

    // Area fire at the same point: the hit line and its text.
    map.ApplyMenuOrder(38, 0);
    EXPECT_EQ(game.ScreenMode(), 4);
    map.notedFeedback.clear();
    Save("shipped-area-fire.png");
    ASSERT_FALSE(map.notedFeedback.empty());
    EXPECT_EQ(map.notedFeedback.front().text.back(), 'm');
    app().ReleaseMouse();
    game.SetScreenMode(0);
    map.noteFeedback = 0;

    // The squad's data sheet with its firepower table, then a vehicle's with armour and rounds.
    map.ToggleUnitInfoWindow();
    ASSERT_NE(map.DataSheet(), nullptr);
    Save("shipped-sheet-squad.png");
    Unit* vehicle = FindUnit(battle, Unit::kVehicle, false);
    ASSERT_NE(vehicle, nullptr);
    battle.SelectUnit(vehicle);
    ASSERT_NE(map.DataSheet(), nullptr);
    EXPECT_EQ(map.DataSheet()->unit, vehicle);
    Save("shipped-sheet-vehicle.png");
    map.CloseUnitInfoWindow();
}

// The unit panel over the same battle, drawn as the game draws it with the real pictures: the
// battle summary, the player's squad and vehicle, an enemy heard but not seen, and the key help.
TEST_F(ShippedBattleMenusTest, TheUnitPanelOverAShippedBattle)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Game& game = *gGame;
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    Battlefield& map = *battle.GetBattlefield();

    // The panel's strip across the bottom of the screen, to tell one face from another.
    auto panelStrip = [this]() {
        app().DrawFrame();
        const platform::Surface565& f = app().Frame();
        std::vector<uint16_t> strip;
        for (int y = f.height - 84; y < f.height; ++y)
            strip.insert(strip.end(), f.Row(y), f.Row(y) + 540);
        return strip;
    };
    battle.SelectUnit(nullptr);
    Save("shipped-panel-summary.png");
    const std::vector<uint16_t> summary = panelStrip();

    Unit* squad = FindUnit(battle, Unit::kInfantry, true);
    ASSERT_NE(squad, nullptr);
    battle.SelectUnit(squad);
    Save("shipped-panel-squad.png");
    EXPECT_NE(panelStrip(), summary) << "the squad's face replaces the summary";

    Unit* vehicle = nullptr;
    Unit* enemy = nullptr;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active)
            continue;
        if (!vehicle && unit->kind == Unit::kVehicle && unit->IsLocalPlayers())
            vehicle = unit;
        if (!enemy && unit->kind == Unit::kInfantry && !unit->IsLocalPlayers())
            enemy = unit;
    }
    if (vehicle) {
        battle.SelectUnit(vehicle);
        Save("shipped-panel-vehicle.png");
    }
    ASSERT_NE(enemy, nullptr);
    // Heard, not seen: the panel tells no more than that.
    enemy->spottedLevel = 1;
    enemy->contactLost = 0;
    battle.SelectUnit(enemy);
    ASSERT_EQ(enemy->GetVisibleStatus(true), 1);
    Save("shipped-panel-sound-contact.png");
    EXPECT_NE(panelStrip(), summary);

    battle.SelectUnit(nullptr);
    map.ToggleOverlayWindow();
    ASSERT_NE(map.OverlayWindow(), nullptr);
    Save("shipped-key-help.png");
    // An alert closes the battle screen's own windows and holds its panel while it is open.
    battle.SelectUnit(squad);
    map.ToggleUnitInfoWindow();
    ASSERT_NE(map.DataSheet(), nullptr);
    ASSERT_NE(map.OverlayWindow(), nullptr);
    game.ShowAlert(7);
    EXPECT_EQ(map.OverlayWindow(), nullptr);
    EXPECT_EQ(map.DataSheet(), nullptr);
    EXPECT_FALSE(battle.controlPanel->IsEnabled());
    game.SetScreenMode(0);
    EXPECT_TRUE(battle.controlPanel->IsEnabled());
}

// A squad split from the orders menu is two halves, and neither half is offered the split again:
// splitting a half would leave its partner linked to a unit that no longer answers to it.
TEST_F(ShippedBattleMenusTest, NeitherHalfOfASplitSquadIsOfferedTheSplitAgain)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    Battlefield& map = *battle.GetBattlefield();
    auto* squad = dynamic_cast<InfantryUnit*>(FindUnit(battle, Unit::kInfantry, true));
    ASSERT_NE(squad, nullptr);

    battle.SelectUnit(squad);
    map.OpenOrdersMenu(1);
    ASSERT_TRUE(map.IsMenuOpen());
    ASSERT_TRUE(HasRow(*map.OpenMenu(), 50)) << "a whole squad may split";
    map.OpenMenu()->ItemChosen(50);
    InfantryUnit* team = squad->splitPartner;
    ASSERT_NE(team, nullptr);

    for (Unit* half : {static_cast<Unit*>(squad), static_cast<Unit*>(team)}) {
        battle.SelectUnit(half);
        map.OpenOrdersMenu(1);
        ASSERT_TRUE(map.IsMenuOpen());
        EXPECT_FALSE(HasRow(*map.OpenMenu(), 50)) << (half == squad ? "the squad" : "the team");
        map.DeleteOpenMenu();
    }
    EXPECT_EQ(squad->splitPartner, team);
    EXPECT_EQ(team->splitPartner, squad);
}

namespace {

// The first unit of the local player's that carries smoke rounds and may be ordered to fire them.
Unit* FindSmokeCarrier(Battle& battle)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (unit->active && unit->IsLocalPlayers() && unit->ammunition[5] > 0 && unit->IsCommandAllowed(44))
            return unit;
    }
    return nullptr;
}

// A point of open ground the unit sees, some 150 m off on one of eight bearings.
bool FindObservedPoint(Unit& unit, float* px, float* py)
{
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 45.0f * kRadians;
        const float x = unit.x + 150.0f * std::cos(a);
        const float y = unit.y + 150.0f * std::sin(a);
        if (unit.CanObservePoint(x, y) &&
            unit.IsWithinWeaponRange(unit.DistanceToGroundPoint(x, y), 0, 1.0f)) {
            *px = x;
            *py = y;
            return true;
        }
    }
    return false;
}

} // namespace

// The player picks a fire row from the unit's menu by its letter and clicks a point: the smoke row
// (K) has the unit fire its smoke rounds there, and it does in the minute that follows; the plain
// target row (T) and the target-armour row (I) fire the ordinary rounds.
TEST_F(ShippedBattleMenusTest, TheSmokeRowFiresSmokeAndTheOtherFireRowsDoNot)
{
    ASSERT_NO_FATAL_FAILURE(OpenRidge());
    Game& game = *gGame;
    Battle& battle = *gBattle;
    battle.HandleBattleCommand(9);
    ASSERT_FALSE(battle.inSetup);
    Battlefield& map = *battle.GetBattlefield();
    Unit* gun = FindSmokeCarrier(battle);
    ASSERT_NE(gun, nullptr) << "the battle gives the player a unit with smoke rounds";
    float px = 0.0f, py = 0.0f;
    ASSERT_TRUE(FindObservedPoint(*gun, &px, &py));

    struct Case {
        uint8_t letter;
        bool smoke;
    };
    const Case cases[] = {{'t', false}, {'i', false}, {'k', true}};
    for (const Case& c : cases) {
        battle.SelectUnit(gun);
        map.OpenOrdersMenu(1);
        ASSERT_TRUE(map.IsMenuOpen()) << c.letter;
        game.HandleKey(c.letter, 0, 0);
        ASSERT_FALSE(map.IsMenuOpen()) << c.letter;
        ASSERT_EQ(game.ScreenMode(), 4) << c.letter;
        map.cursorUnit = nullptr;
        map.cursorPoint[0] = px;
        map.cursorPoint[1] = py;
        map.cursorPoint[2] = static_cast<float>(map.GroundHeight(px, py));
        map.GetBattleView()->MouseUp(0, 0, false);
        game.SetScreenMode(0);
        ASSERT_EQ(gun->target, nullptr) << c.letter;
        ASSERT_EQ(gun->areaTarget, 1) << c.letter;
        int32_t round = Unit::kNoRound;
        EXPECT_TRUE(gun->CanFireAtTarget(&round)) << c.letter;
        EXPECT_EQ(round == 5, c.smoke) << c.letter << ": round " << round;
    }

    // Left with the smoke order, the unit lays smoke in the minute.
    const uint16_t smokeBefore = gun->ammunition[5];
    battle.SelectUnit(nullptr);
    PlayMinuteAgainstTheComputer(battle, kAxisSide);
    EXPECT_LT(gun->ammunition[5], smokeBefore);
}

// An enemy tank left unable to move in the battle's first minutes (its running gear shot away by
// the player's guns), then targeted: the text beside the cursor tells it "IMMOBILIZED" on its
// fourth line, and the chance line and "Hull Down" below it move down a line to make room. The
// battles and sides are ones whose first minutes, played by the computer on both sides, now and
// then leave an enemy tank stuck and alive where some of the player's units see it: the Allied
// side of Ostrand Ridge in 3 of seeds 1 to 30 (the first, seed 13, in the first minute), where
// the Allied side of Hollin Forest now has it in 1 of seeds 1 to 43.
struct StuckTankCase {
    const char* battle;
    int32_t localSide;
    uint32_t seed;
};

// How many seeds a case tries for its moment.
constexpr uint32_t kStuckTankSeeds = 30;

class ShippedImmobilisedTargetTest : public ShippedBattleMenusTest,
                                     public ::testing::WithParamInterface<StuckTankCase> {};

TEST_P(ShippedImmobilisedTargetTest, AnEnemyTankWhoseTracksAreShotAwayIsToldImmobilizedWhenTargeted)
{
    const StuckTankCase& c = GetParam();
    // A tank left stuck and alive in sight of the player's guns is a rare moment of play: the seeds
    // (each set after loading) are tried in turn from the case's first, the first known to bring
    // it, until one brings it.
    int shooters = 0;
    Unit* stuck = nullptr;
    uint32_t seed = c.seed;
    for (; seed < c.seed + kStuckTankSeeds && shooters == 0; ++seed) {
        ASSERT_NO_FATAL_FAILURE(OpenBattle(c.battle, c.localSide));
        Game& game = *gGame;
        Battle& battle = *gBattle;
        Battlefield& map = *battle.GetBattlefield();
        SeedRandom(seed);
        battle.RunComputerTurn(0);
        battle.RunComputerTurn(1);
        battle.LeaveSetup();
        // The enemy's first vehicle left alive but unable to move, and not a pillbox (which never
        // moves and is never told so).
        auto stuckEnemy = [&]() -> Unit* {
            ObjectList& units = battle.UnitList();
            for (int i = 0; i < units.Count(); ++i) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                if (unit->kind == Unit::kVehicle && !unit->IsLocalPlayers() && unit->active &&
                    unit->immobilised && unit->VehicleType()->vehicleClass != 6)
                    return unit;
            }
            return nullptr;
        };
        // By the player's own guns that see it: the target order from the menu, the tank under the
        // cursor. Every line's place is counted from the distance line's.
        std::vector<Battlefield::NotedText> texts;
        auto line = [&](const std::string& prefix) -> const Battlefield::NotedText* {
            for (const auto& t : texts)
                if (t.text.rfind(prefix, 0) == 0)
                    return &t;
            return nullptr;
        };
        // Each unit of the player's in turn targets the stuck tank; answers how many drew its chance.
        auto targetBy = [&](Unit* stuck) {
            int shooters = 0;
            ObjectList& units = battle.UnitList();
            for (int i = 0; i < units.Count(); ++i) {
                auto* gun = static_cast<Unit*>(units.GetAt(i));
                if (!gun->IsLocalPlayers() || !gun->active)
                    continue;
                battle.SelectUnit(gun);
                int32_t sx = 0, sy = 0;
                gun->GetScreenPosition(&sx, &sy);
                map.plotOriginScreen[0] = sx;
                map.plotOriginScreen[1] = sy;
                map.OpenOrdersMenu(1);
                if (!map.IsMenuOpen())
                    continue;
                game.HandleKey('l', 0, 0);
                if (game.ScreenMode() != 1) {
                    game.SetScreenMode(0);
                    continue;
                }
                map.cursorUnit = stuck;
                map.noteFeedback = 1;
                map.notedFeedback.clear();
                app().DrawFrame();
                map.noteFeedback = 0;
                texts = map.notedFeedback;
                const bool chance = line("Hit: ") != nullptr;
                app().ReleaseMouse();
                game.SetScreenMode(0);
                if (texts.size() < 2)
                    continue;
                const int32_t y0 = texts.front().y;
                const Battlefield::NotedText* stuckLine = line("IMMOBILIZED");
                EXPECT_NE(stuckLine, nullptr) << "targeted by unit " << i;
                if (stuckLine)
                    EXPECT_EQ(stuckLine->y, y0 + 39);
                if (!chance)
                    continue; // blocked sight, or no round for it
                ++shooters;
                // The chance line is the one text beside the cursor that is none of the others ("Hull
                // Down" over the firing unit itself stands elsewhere).
                int below = 0;
                for (const auto& t : texts) {
                    const int32_t row = t.y - y0;
                    if (t.x != texts.front().x || row == 0 || row == 13 || row == 26 ||
                        t.text == "IMMOBILIZED")
                        continue;
                    if (t.text.rfind("Hull Down", 0) == 0) {
                        EXPECT_EQ(row, 65) << t.text;
                    } else {
                        EXPECT_EQ(row, 52) << t.text;
                        ++below;
                    }
                }
                EXPECT_EQ(below, 1) << "the kill-chance line";
            }
            return shooters;
        };
        stuck = nullptr;
        for (int minute = 1; minute <= 10 && shooters == 0; ++minute) {
            battle.RunComputerTurn(0);
            battle.RunComputerTurn(1);
            battle.RunActionPhase(true, false);
            EndTheComputedMinute(battle);
            if (!stuck)
                stuck = stuckEnemy();
            if (!stuck || !stuck->active)
                continue;
            ASSERT_FALSE(stuck->CanMoveNow());
            ASSERT_GE(stuck->GetVisibleStatus(false), 4);
            shooters = targetBy(stuck);
        }
    }
    EXPECT_GT(shooters, 0) << "no enemy tank was left stuck and alive in sight of the player's guns in "
                           << kStuckTankSeeds << " seeds";
    std::printf(
        "%s: a stuck tank targeted by %d of the player's units with seed %u, after %u seeds without one\n",
        c.battle, shooters, seed - 1, seed - c.seed - (shooters > 0 ? 1u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Battles, ShippedImmobilisedTargetTest,
                         ::testing::Values(StuckTankCase{"Ostrand Ridge", 1, 13}),
                         [](const ::testing::TestParamInfo<StuckTankCase>& info) {
                             std::string name;
                             for (const char* c = info.param.battle; *c; ++c)
                                 if (*c != ' ')
                                     name += *c;
                             return name + (info.param.localSide == 0 ? "Axis" : "Allied") + "Seed" +
                                    std::to_string(info.param.seed);
                         });
