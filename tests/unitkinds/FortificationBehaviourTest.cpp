#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "map/GroundMark.h"
#include "shell/GameOptions.h"
#include "tests/support/TestRow.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/KindsFixture.h"
#include "unitkinds/VehicleUnit.h"

namespace {

class FortificationBehaviourTest : public KindsFixture {
  protected:
    static constexpr int kTeamType = 700;

    void SetUp() override
    {
        KindsFixture::SetUp();
        InfantryTypeRecord& row = TestRow(gInfantryTypeTable, kTeamType);
        std::memset(&row, 0, sizeof row);
        row.men = 9;
        row.weapon = 221;
    }
    FortificationUnit* AddField(int subtype, float px = 200.0f, float py = 200.0f, int force = kAxisForce)
    {
        auto* unit = new FortificationUnit();
        unit->InitialiseFromType(subtype, force, px, py, 0.0f);
        battle_->UnitList().Append(unit);
        return unit;
    }
    // Men on the move, of the other side unless told.
    InfantryUnit* AddInfantry(float px, float py, float moveSpeed, int force = kAlliedForce)
    {
        auto* unit = new InfantryUnit();
        unit->typeIndex = kTeamType;
        unit->Initialise(px, py, 0.0f, force, 4);
        unit->active = 1;
        unit->spottedLevel = 5;
        unit->speed = moveSpeed;
        battle_->UnitList().Append(unit);
        return unit;
    }
    VehicleUnit* AddVehicle(float px, float py, float moveSpeed)
    {
        auto* unit = new VehicleUnit();
        unit->typeIndex = 1;
        unit->Initialise(px, py, 0.0f, kAlliedForce, 4);
        unit->active = 1;
        unit->speed = moveSpeed;
        battle_->UnitList().Append(unit);
        return unit;
    }
    int ShotEvents()
    {
        int n = 0;
        for (int i = 0; i < battle_->EventList().Count(); ++i)
            n += static_cast<BattleEvent*>(battle_->EventList().GetAt(i))->kind == BattleEvent::EventShot;
        return n;
    }
};

TEST_F(FortificationBehaviourTest, WhoIsTestedAgainstTheMines)
{
    FortificationUnit* field = AddField(FortificationUnit::kPersonnelMines);
    InfantryUnit* men = AddInfantry(200.0f, 200.0f, 0.0f);
    // Standing on the ground: never tested.
    EXPECT_FALSE(FortificationUnit::CheckMineContact(men, field));
    // Half a metre up (a step, a ledge): tested, but without speed the chance is 0.
    men->heightAboveGround = 0.5f;
    EXPECT_TRUE(FortificationUnit::CheckMineContact(men, field));
    EXPECT_FLOAT_EQ(field->MineChance(men), 0.0f);
    men->heightAboveGround = 1.0f;
    EXPECT_FALSE(FortificationUnit::CheckMineContact(men, field));
    men->heightAboveGround = 0.0f;
    // Moving, within 10 m on each axis of the field's position, whatever the field's size.
    men->speed = 0.05f;
    struct Case {
        float dx, dy;
        bool tested;
    };
    for (const Case& c : {Case{10.0f, 10.0f, true}, Case{-10.0f, 0.0f, true}, Case{10.5f, 0.0f, false},
                          Case{0.0f, -10.2f, false}}) {
        men->x = 200.0f + c.dx;
        men->y = 200.0f + c.dy;
        EXPECT_EQ(FortificationUnit::CheckMineContact(men, field), c.tested) << c.dx << " " << c.dy;
    }
    // Other kinds are never tested.
    FortificationUnit* other = AddField(FortificationUnit::kRoadblock);
    other->speed = 1.0f;
    EXPECT_FALSE(FortificationUnit::CheckMineContact(other, field));
}

TEST_F(FortificationBehaviourTest, EachFieldActsOnItsOwnKindOfUnit)
{
    FortificationUnit* personnel = AddField(FortificationUnit::kPersonnelMines);
    FortificationUnit* tank = AddField(FortificationUnit::kTankMines);
    InfantryUnit* men = AddInfantry(200.0f, 200.0f, 0.1f);
    VehicleUnit* car = AddVehicle(200.0f, 200.0f, 0.5f);
    EXPECT_LT(personnel->MineChance(car), 0.0f);
    EXPECT_LT(tank->MineChance(men), 0.0f);
    // p = 0.05 (v + v - 0.0117...) x sqrt(9) / 3 x 4 x 20 x 0.05.
    EXPECT_NEAR(personnel->MineChance(men), 0.05f * (0.2f - 0.011741625f) * 4.0f, 1e-6f);
    EXPECT_NEAR(tank->MineChance(car), 0.05f * 0.5f * 4.0f, 1e-6f);
    // Half as likely once the field is known, none once it is used up.
    tank->spottedLevel = 5;
    EXPECT_NEAR(tank->MineChance(car), 0.05f, 1e-6f);
    tank->detonations = 20;
    EXPECT_FLOAT_EQ(tank->MineChance(car), 0.0f);
}

TEST_F(FortificationBehaviourTest, AnExhaustedFieldNeverGoesOff)
{
    FortificationUnit* field = AddField(FortificationUnit::kTankMines);
    field->detonations = 20;
    AddVehicle(200.0f, 200.0f, 5.0f);
    for (int step = 0; step < 200; step += 4) {
        battle_->stepClock = step;
        field->UpdateTick();
    }
    EXPECT_EQ(field->detonations, 20);
    EXPECT_EQ(ShotEvents(), 0);
}

TEST_F(FortificationBehaviourTest, MinesAreTestedOnEveryFourthStep)
{
    FortificationUnit* field = AddField(FortificationUnit::kPersonnelMines);
    InfantryUnit* men = AddInfantry(205.0f, 195.0f, 10.0f);
    for (int step : {1, 2, 3, 5, 6, 7}) {
        battle_->stepClock = step;
        field->UpdateTick();
    }
    EXPECT_EQ(field->detonations, 0);
    battle_->stepClock = 8;
    field->UpdateTick();
    EXPECT_EQ(field->detonations, 1);
    // The first mine reveals the field and is shown as a shot at the unit.
    EXPECT_EQ(field->spottedLevel, 5);
    EXPECT_EQ(field->revealedThisPhase, 1);
    ASSERT_EQ(ShotEvents(), 1);
    const auto* shot = static_cast<BattleEvent*>(battle_->EventList().GetAt(0));
    EXPECT_EQ(shot->shooter, field);
    EXPECT_EQ(shot->targetUnit, men);
    EXPECT_FLOAT_EQ(shot->arc, 4.0f);
    EXPECT_EQ(shot->modelCode, 1);
    EXPECT_EQ(shot->shotClass, 1);
    EXPECT_EQ(shot->flightSteps, 0);
}

TEST_F(FortificationBehaviourTest, TheQueryFindsOnlyMineFieldsRevealedThisPhase)
{
    FortificationUnit* personnel = AddField(FortificationUnit::kPersonnelMines, 200.0f, 200.0f);
    FortificationUnit* chain = AddField(FortificationUnit::kMineChain, 400.0f, 400.0f);
    EXPECT_FALSE(battle_->FindRevealedMinefield(200.0f, 200.0f, false));
    personnel->revealedThisPhase = 1;
    chain->revealedThisPhase = 1;
    const struct {
        float x, y;
        bool antitank, found;
    } rows[] = {
        {200.0f, 200.0f, false, true},  {212.0f, 188.0f, false, true}, {212.5f, 200.0f, false, false},
        {200.0f, 200.0f, true, false},  {411.0f, 411.0f, true, true},  {400.0f, 412.1f, true, false},
        {400.0f, 400.0f, false, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(battle_->FindRevealedMinefield(row.x, row.y, row.antitank), row.found)
            << row.x << "," << row.y << " " << row.antitank;
    // A new action phase forgets what was revealed in the last.
    personnel->BeginActionPhase();
    EXPECT_FALSE(battle_->FindRevealedMinefield(200.0f, 200.0f, false));
}

TEST_F(FortificationBehaviourTest, BlastsClearMines)
{
    FortificationUnit* field = AddField(FortificationUnit::kTankMines);
    ShotRecord blast;
    blast.shotKind = 1;
    field->TakeHit(5000.0f, 0, &blast);
    EXPECT_EQ(field->detonations, 0);
    blast.shotKind = 2;
    SeedRandom(1);
    const float r = 0.5f + RandomFloat(1.0f);
    SeedRandom(1);
    field->TakeHit(100.0f, 0, &blast);
    EXPECT_EQ(field->detonations, static_cast<int>(100.0f * r * 0.001f * 20.0f + 0.2f));
    field->TakeHit(100000.0f, 0, &blast);
    EXPECT_EQ(field->detonations, 20);
    // Obstacles take no hit.
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock);
    block->TakeHit(100000.0f, 0, &blast);
    EXPECT_EQ(block->detonations, 0);
}

TEST_F(FortificationBehaviourTest, WithoutFogOfWarEverythingIsRevealedAtOnce)
{
    game_->SetOption(kOptionFogOfWar, 0);
    for (int subtype = 0; subtype <= 10; ++subtype) {
        FortificationUnit* unit = AddField(subtype);
        unit->UpdateTick();
        EXPECT_EQ(unit->spottedLevel, 5) << subtype;
    }
    game_->SetOption(kOptionFogOfWar, 2);
    FortificationUnit* hidden = AddField(FortificationUnit::kTrench);
    hidden->UpdateTick();
    EXPECT_EQ(hidden->spottedLevel, 0);
}

TEST_F(FortificationBehaviourTest, EnemyEyesRevealObstacles)
{
    game_->SetOption(kOptionFogOfWar, 2);
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 200.0f, 200.0f);
    InfantryUnit* friendMen = AddInfantry(230.0f, 200.0f, 0.0f, kAxisForce);
    EXPECT_FALSE(FortificationUnit::IsRevealedBy(friendMen, block));
    InfantryUnit* enemy = AddInfantry(260.0f, 200.0f, 0.0f);
    gFortificationSpotRange = 1200.0f;
    EXPECT_TRUE(FortificationUnit::IsRevealedBy(enemy, block));
    gFortificationSpotRange = 50.0f;
    EXPECT_FALSE(FortificationUnit::IsRevealedBy(enemy, block));
    // The countdown, then the first search finds the enemy.
    block->spotTimer = 1;
    block->retryCounter = 0;
    block->UpdateTick();
    EXPECT_EQ(block->spottedLevel, 5);
    EXPECT_FLOAT_EQ(gFortificationSpotRange, 1200.0f);
}

TEST_F(FortificationBehaviourTest, RoadblockAndWireStampTheMapAtTheEndOfSetUp)
{
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 100.0f, 100.0f);
    FortificationUnit* wire = AddField(FortificationUnit::kWire, 300.0f, 300.0f);
    EXPECT_NE(Map().TerrainAt(100.0f, 100.0f), 9);
    EXPECT_FALSE(block->ApplyToMap());
    EXPECT_FALSE(wire->ApplyToMap());
    // Over the whole footprint rectangle (corners inset a little).
    for (float dx : {-3.5f, 0.0f, 3.5f})
        for (float dy : {-11.5f, 0.0f, 11.5f})
            EXPECT_EQ(Map().TerrainAt(100.0f + dx, 100.0f + dy), 9) << dx << " " << dy;
    EXPECT_NE(Map().TerrainAt(100.0f + 8.0f, 100.0f), 9);
    EXPECT_EQ(Map().TerrainAt(300.0f, 300.0f), 10);
}

TEST_F(FortificationBehaviourTest, ATrenchLeavesItsMarksAndTheList)
{
    FortificationUnit* trench = AddField(FortificationUnit::kTrench, 100.0f, 100.0f);
    const int before = Map().GroundMarks() ? Map().GroundMarks()->Count() : 0;
    EXPECT_TRUE(trench->ApplyToMap());
    const int after = Map().GroundMarks() ? Map().GroundMarks()->Count() : 0;
    EXPECT_GT(after, before);
}

// A trench becomes part of the map and is deleted; a file can still name it as a team's carrier or
// a unit's target. Those links go, and every link to a unit that stays is kept.
TEST_F(FortificationBehaviourTest, NoUnitKeepsALinkToATrenchThatBecameMap)
{
    FortificationUnit* trench = AddField(FortificationUnit::kTrench, 100.0f, 100.0f);
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 300.0f, 100.0f);
    InfantryUnit* riders = AddInfantry(100.0f, 100.0f, 0.0f);
    InfantryUnit* gunners = AddInfantry(150.0f, 100.0f, 0.0f);
    VehicleUnit* tank = AddVehicle(200.0f, 200.0f, 0.0f);
    riders->carrier = trench;
    riders->parentVehicle = tank;
    gunners->target = trench;
    gunners->headquarters = riders;
    tank->target = block;
    tank->passengers[0] = trench;
    battle_->RemoveUnitsBecomingMap();
    ASSERT_FALSE(battle_->UnitList().Contains(trench));
    EXPECT_TRUE(battle_->UnitList().Contains(block));
    EXPECT_EQ(riders->carrier, nullptr);
    EXPECT_EQ(gunners->target, nullptr);
    EXPECT_EQ(tank->passengers[0], nullptr);
    EXPECT_EQ(riders->parentVehicle, tank);
    EXPECT_EQ(gunners->headquarters, riders);
    EXPECT_EQ(tank->target, block);
}

TEST_F(FortificationBehaviourTest, AReadBattleStampsOnlyWhenPastSetUp)
{
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 100.0f, 100.0f);
    (void)block;
    for (int inSetup : {1, 0}) {
        SCOPED_TRACE(inSetup);
        battle_->inSetup = static_cast<uint8_t>(inSetup);
        const auto bytes =
            WrittenBytes(dir_.File("battle.bin"), [&](FileStream& out) { battle_->Write(out); });
        ASSERT_FALSE(bytes.empty());
        Battle copy;
        const std::string path = dir_.File("battle.bin");
        FileStream in;
        ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
        gBattle = &copy;
        const bool loaded = copy.Load(&in);
        in.Close();
        ASSERT_TRUE(loaded);
        ASSERT_NE(copy.GetBattlefield(), nullptr);
        EXPECT_EQ(copy.GetBattlefield()->TerrainAt(100.0f, 100.0f) == 9, inSetup == 0);
        gBattle = battle_.get();
    }
}

// Men who remember what the mines under them did to them.
class MineWalker : public InfantryUnit {
  public:
    void TakeMineHit(bool lessened) override { hits.push_back(lessened); }
    std::vector<bool> hits;
};
class MineDriver : public VehicleUnit {
  public:
    void TakeMineHit(bool lessened) override { hits.push_back(lessened); }
    std::vector<bool> hits;
};

TEST_F(FortificationBehaviourTest, AMineGoingOffIsShownAndTellsTheUnitWhetherTheFieldWasKnown)
{
    struct Case {
        int subtype;
        bool infantry;
        int revealed;
        float arc;
    };
    const Case cases[] = {
        {FortificationUnit::kPersonnelMines, true, 0, 4.0f},
        {FortificationUnit::kPersonnelMines, true, 5, 4.0f},
        {FortificationUnit::kTankMines, false, 0, 13.0f},
        {FortificationUnit::kTankMines, false, 5, 13.0f},
        {FortificationUnit::kMineChain, false, 0, 13.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.subtype) + " revealed " + std::to_string(c.revealed));
        battle_->EventList().RemoveAll(true);
        FortificationUnit* field = AddField(c.subtype);
        field->spottedLevel = c.revealed;
        Unit* unit = nullptr;
        std::vector<bool>* hits = nullptr;
        // Fast enough that the chance is above 1.
        if (c.infantry) {
            auto* men = new MineWalker();
            men->typeIndex = kTeamType;
            men->Initialise(200.0f, 200.0f, 0.0f, kAlliedForce, 4);
            men->speed = 50.0f;
            hits = &men->hits;
            unit = men;
        } else {
            auto* car = new MineDriver();
            car->typeIndex = 1;
            car->Initialise(200.0f, 200.0f, 0.0f, kAlliedForce, 4);
            car->speed = 50.0f;
            car->buttonedUp = 1;
            hits = &car->hits;
            unit = car;
        }
        battle_->UnitList().Append(unit);
        field->TriggerMine(unit);
        EXPECT_EQ(field->detonations, 1);
        ASSERT_EQ(hits->size(), 1u);
        EXPECT_EQ((*hits)[0], c.revealed != 0);
        EXPECT_EQ(field->spottedLevel, 5);
        EXPECT_EQ(field->revealedThisPhase, c.revealed == 0 ? 1 : 0);
        BattleEvent* shot = nullptr;
        for (int i = 0; i < battle_->EventList().Count(); ++i) {
            auto* e = static_cast<BattleEvent*>(battle_->EventList().GetAt(i));
            if (e->kind == BattleEvent::EventShot)
                shot = e;
        }
        ASSERT_NE(shot, nullptr);
        EXPECT_FLOAT_EQ(shot->arc, c.arc);
        EXPECT_EQ(shot->targetUnit, unit);
        EXPECT_FLOAT_EQ(shot->endX, 200.0f);
        EXPECT_FLOAT_EQ(shot->endY, 200.0f);
        battle_->UnitList().Remove(unit, true);
        battle_->UnitList().Remove(field, true);
    }
}

TEST_F(FortificationBehaviourTest, AnOpenCrewGoingCarefullyFindsTheMineChain)
{
    constexpr int kCarefulOrder = 12;
    TestRow(gOrderTypeTable, kCarefulOrder).fortFlag = 1;
    TestRow(gOrderTypeTable, 11).fortFlag = 0;
    FortificationUnit* chain = AddField(FortificationUnit::kMineChain);
    FortificationUnit* tank = AddField(FortificationUnit::kTankMines, 200.0f, 200.0f);
    VehicleUnit* car = AddVehicle(200.0f, 200.0f, 0.5f);
    car->waypointCount = 2;
    car->waypoints[0].orderType = kCarefulOrder;
    struct Case {
        FortificationUnit* field;
        int buttoned;
        int order;
        float p;
    };
    // p = 0.05 x 0.5 x 4 x 20 x 0.05, and a tenth of it for the open, careful crew on a chain.
    const Case cases[] = {
        {chain, 0, kCarefulOrder, 0.01f},
        {chain, 1, kCarefulOrder, 0.1f},
        {chain, 0, 11, 0.1f},
        {tank, 0, kCarefulOrder, 0.1f},
    };
    for (const Case& c : cases) {
        car->buttonedUp = static_cast<uint8_t>(c.buttoned);
        car->waypoints[0].orderType = c.order;
        EXPECT_NEAR(c.field->MineChance(car), c.p, 1e-6f)
            << c.field->typeIndex << " " << c.buttoned << " " << c.order;
    }
}

TEST_F(FortificationBehaviourTest, AClosedUpCrewSpotsObstaclesATenthAsFar)
{
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 200.0f, 200.0f);
    VehicleUnit* car = AddVehicle(200.0f, 330.0f, 0.0f);
    car->spottedLevel = 5;
    gFortificationSpotRange = 1200.0f;
    car->buttonedUp = 0;
    EXPECT_TRUE(FortificationUnit::IsRevealedBy(car, block));
    car->buttonedUp = 1;
    EXPECT_FALSE(FortificationUnit::IsRevealedBy(car, block));
    car->y = 310.0f;
    EXPECT_TRUE(FortificationUnit::IsRevealedBy(car, block));
}

TEST_F(FortificationBehaviourTest, TheRevealTestWaitsForItsCountdownAndSkipsARetry)
{
    game_->SetOption(kOptionFogOfWar, 2);
    FortificationUnit* block = AddField(FortificationUnit::kRoadblock, 200.0f, 200.0f);
    AddInfantry(260.0f, 200.0f, 0.0f);
    block->spotTimer = 3;
    block->retryCounter = 0;
    block->UpdateTick();
    EXPECT_EQ(block->spotTimer, 2);
    EXPECT_EQ(block->spottedLevel, 0);
    // The countdown runs out while the retry byte is set: no search, the byte goes down.
    block->spotTimer = 1;
    block->retryCounter = 1;
    block->UpdateTick();
    EXPECT_EQ(block->spottedLevel, 0);
    EXPECT_EQ(block->retryCounter, 0);
    // Restarted at 4 to 9 seconds for a present unit.
    EXPECT_GE(block->spotTimer, 160);
    EXPECT_LT(block->spotTimer, 360);
    block->spotTimer = 1;
    const int before = battle_->EventList().Count();
    block->UpdateTick();
    EXPECT_EQ(block->spottedLevel, 5);
    EXPECT_EQ(block->retryCounter, 1);
    // The change is posted for the replay on the same step.
    EXPECT_EQ(block->pendingChange, 0);
    EXPECT_GT(battle_->EventList().Count(), before);
    // A mine chain is looked for from 120 m only.
    FortificationUnit* chain = AddField(FortificationUnit::kMineChain, 600.0f, 200.0f);
    chain->spotTimer = 5;
    chain->UpdateTick();
    EXPECT_FLOAT_EQ(gFortificationSpotRange, 120.0f);
}

TEST_F(FortificationBehaviourTest, ATrenchMarksFivePointsAlongItsLength)
{
    FortificationUnit* trench = AddField(FortificationUnit::kTrench, 150.0f, 150.0f);
    ASSERT_TRUE(trench->ApplyToMap());
    ASSERT_NE(Map().GroundMarks(), nullptr);
    // Heading 0: the length runs along y, half length 12.5.
    const float want[5] = {140.0f, 145.0f, 150.0f, 155.0f, 160.0f};
    std::vector<float> ys;
    for (int i = 0; i < Map().GroundMarks()->Count(); ++i) {
        const auto* mark = static_cast<const GroundMark*>(Map().GroundMarks()->GetAt(i));
        EXPECT_NEAR(mark->x, 150.0f, 1e-3f);
        ys.push_back(mark->y);
    }
    std::sort(ys.begin(), ys.end());
    ASSERT_EQ(ys.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(ys[i], want[i], 1e-3f);
}

// A trench dug in the set-up phase leaves earth marks that are hidden from the enemy, as the
// trench is: each names the trench's side as its owner, whatever side last placed such a mark.
TEST_F(FortificationBehaviourTest, ATrenchsMarksBelongToItsSide)
{
    struct Case {
        int force;
        SideByte owner;
        SideByte lastPlaced;
        float x;
    };
    const Case cases[] = {{kAxisForce, kAxisByte, kAlliedByte, 120.0f},
                          {kAlliedForce, kAlliedByte, kAxisByte, 220.0f}};
    for (const Case& c : cases) {
        battle_->inSetup = 1;
        gSpecialMarkSide = c.lastPlaced;
        FortificationUnit* trench = AddField(FortificationUnit::kTrench, c.x, 150.0f, c.force);
        ASSERT_EQ(trench->side, c.owner);
        const int before = Map().GroundMarks() ? Map().GroundMarks()->Count() : 0;
        ASSERT_TRUE(trench->ApplyToMap());
        ASSERT_NE(Map().GroundMarks(), nullptr);
        ASSERT_EQ(Map().GroundMarks()->Count(), before + 5);
        for (int i = before; i < Map().GroundMarks()->Count(); ++i) {
            const auto* mark = static_cast<const GroundMark*>(Map().GroundMarks()->GetAt(i));
            EXPECT_EQ(mark->kind, 3);
            EXPECT_EQ(mark->discoverable, 1);
            EXPECT_EQ(mark->revealed, 0);
            EXPECT_EQ(mark->ownerSide, c.owner) << "force " << c.force;
        }
    }
    gSpecialMarkSide = kAlliedByte;
}

} // namespace
