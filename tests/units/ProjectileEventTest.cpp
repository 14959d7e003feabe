// The event a shot leaves for the replay: where it starts, what it flies at, how it is drawn.
#include "tests/units/FireFixture.h"

namespace {

class ProjectileEventTest : public FireTest {};

TEST_F(ProjectileEventTest, TheEventTakesItsSizeTrailAndFlightTimeFromTheShotKind)
{
    // Flight time 10 steps and 4 steps' delay at step 100 of the battle.
    const struct {
        int32_t shotKind;
        int32_t unitKind;
        uint8_t shotThisPhase;
        float spread;
        float scale;
        int32_t flightSteps;
        int32_t trail;
    } cases[] = {
        {0, Unit::kInfantry, 0, 0.02f, 1.0f, 29, 1}, // bursts: 10 x 2.9
        {9, Unit::kInfantry, 0, 0.02f, 1.0f, 10, 2}, //
        {3, Unit::kInfantry, 0, 0.0f, 1.0f, 20, 1},  // doubled
        {2, Unit::kInfantry, 0, 0.0f, 1.0f, 10, 1},  //
        {2, Unit::kVehicle, 0, 0.0f, 2.25f, 10, 1},  //
        {6, Unit::kVehicle, 0, 0.0f, 2.3f, 10, 0},   // a vehicle's first such shot of the phase
        {6, Unit::kVehicle, 1, 0.0f, 1.1f, 10, 0},   //
        {6, Unit::kInfantry, 0, 0.0f, 1.1f, 10, 0},  //
    };
    for (const auto& c : cases) {
        FireUnit* shooter = MakeUnit(c.unitKind, 10.0f, 20.0f);
        shooter->ownElevation = true;
        shooter->elevation = 7.5f;
        shooter->shotThisPhase = c.shotThisPhase;
        shooter->spottedLevel = 3;
        FireUnit* target = MakeUnit(Unit::kInfantry, 110.0f, 20.0f, 1);
        shooter->target = target;
        BattleEvent* event = shooter->CreateProjectileEvent(c.shotKind, 10, 10, 4, 100.0f);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->kind, BattleEvent::EventShot);
        EXPECT_EQ(event->dueStep, 104);
        EXPECT_EQ(event->x, 10.0f);
        EXPECT_EQ(event->y, 20.0f);
        EXPECT_EQ(event->height, 7.5f);
        EXPECT_EQ(event->shooter, shooter);
        EXPECT_EQ(event->targetUnit, target);
        EXPECT_FLOAT_EQ(event->spread, c.spread) << c.shotKind;
        EXPECT_FLOAT_EQ(event->arc, c.scale)
            << c.shotKind << " " << c.unitKind << " " << int(c.shotThisPhase);
        EXPECT_EQ(event->flightSteps, c.flightSteps) << c.shotKind;
        EXPECT_EQ(event->shotClass, c.trail) << c.shotKind;
        EXPECT_EQ(event->flagB, 0);
        // A shooter the enemy makes out (level 3) is active.
        EXPECT_EQ(event->alwaysVisible, 1);
    }
}

TEST_F(ProjectileEventTest, AnAreaShotFliesToTheAreaPointOnTheGround)
{
    GiveFlatMap();
    FireUnit* shooter = MakeUnit(Unit::kInfantry, 10.0f, 20.0f);
    shooter->areaTarget = 1;
    shooter->areaX = 150.0f;
    shooter->areaY = 60.0f;
    BattleEvent* event = shooter->CreateProjectileEvent(2, 10, 10, 0, 150.0f);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->targetUnit, nullptr);
    EXPECT_EQ(event->endX, 150.0f);
    EXPECT_EQ(event->endY, 60.0f);
    EXPECT_FLOAT_EQ(event->endHeight,
                    static_cast<float>(gBattle->GetBattlefield()->SurfaceHeight(150.0f, 60.0f)));
    // Neither active nor a spotter: the shot is not shown to the enemy regardless.
    EXPECT_EQ(event->alwaysVisible, 0);
}

} // namespace
