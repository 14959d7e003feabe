/*
 * Checks sight between units and to points, sight borrowed from a headquarters, the choice of that
 * headquarters, and the cached answers for pairs. Tests that need something hidden swap the flat
 * map for one with a ridge before adding units.
 */
#include "units/UnitRulesFixture.h"

class UnitSightTest : public UnitRulesTest {
  protected:
    // The fixture's flat map, or one with a 60-m ridge across the middle column of cells.
    void UseRidge()
    {
        // Cells are 20 m wide, so column 5 covers x from 100 to 120 and parts units at 30 and 170.
        CellSource ridge;
        ridge.elevation = [](int cx, int) { return cx == 5 ? 60.0f : 0.0f; };
        battle_->SetBattlefield(BuildMap(10, 10, ridge).release());
    }
};

TEST_F(UnitSightTest, UnitsSeeEachOtherOverOpenGround)
{
    TestUnit* a = Add(Unit::kInfantry, 0, 30, 100);
    TestUnit* b = Add(Unit::kInfantry, 1, 170, 100);
    float visibility = -1.0f;
    EXPECT_TRUE(a->CanSeeUnit(b, &visibility));
    EXPECT_GT(visibility, 0.0f);
    EXPECT_TRUE(a->CanSeePoint(170, 100));
}

TEST_F(UnitSightTest, ARidgeHidesUnitsAndPointsBehindIt)
{
    UseRidge();
    TestUnit* a = Add(Unit::kInfantry, 0, 30, 100);
    TestUnit* b = Add(Unit::kInfantry, 1, 170, 100);
    EXPECT_FALSE(a->CanSeeUnit(b, nullptr));
    EXPECT_FALSE(a->CanSee(b));
    EXPECT_FALSE(a->CanSeePoint(170, 100));
    EXPECT_TRUE(a->CanSeePoint(40, 100));
}

TEST_F(UnitSightTest, AUnitObservesWhatItsHeadquartersSees)
{
    UseRidge();
    // This unit stands at x 150, already past the ridge, and so has the view of x 170 that the
    // team lacks.
    TestUnit* hq = Add(Unit::kInfantry, 0, 150, 60);
    TestUnit* team = Add(Unit::kInfantry, 0, 30, 100);
    EXPECT_FALSE(team->CanObservePoint(170, 100));
    team->headquarters = hq;
    EXPECT_TRUE(team->CanObservePoint(170, 100));
}

TEST_F(UnitSightTest, ATeamLinksToTheNearestHeadquartersInReach)
{
    TestUnit* far = Add(Unit::kInfantry, 0, 100, 150);
    TestUnit* near = Add(Unit::kInfantry, 0, 100, 120);
    for (TestUnit* hq : {far, near}) {
        hq->headquartersLevel = 2;
        hq->spottedLevel = 3;
    }
    TestUnit* team = Add(Unit::kInfantry, 0, 100, 100);
    // A command radius of 40 m at rating 0 and quality 0: the near one is within half of it.
    team->UpdateCommandLink();
    EXPECT_EQ(team->headquarters, near);
    EXPECT_TRUE(team->IsInCommand());
    near->active = 0;
    team->UpdateCommandLink();
    // The far one is 50 m away, beyond the 40 m radius, so it does not step in.
    EXPECT_EQ(team->headquarters, nullptr);
}

TEST_F(UnitSightTest, TheCachedPairFollowsTheUnitsWhenTheListChanges)
{
    UseRidge();
    TestUnit* first = Add(Unit::kInfantry, 0, 20, 20);
    TestUnit* a = Add(Unit::kInfantry, 0, 30, 100);
    TestUnit* b = Add(Unit::kInfantry, 1, 170, 100);
    TestUnit* c = Add(Unit::kInfantry, 1, 40, 100);
    // These first calls fill the cache. The two answers differ on purpose: after the removal c
    // takes b's old place 2, so an answer kept by place would come out wrong.
    EXPECT_FALSE(a->CanSeeUnit(b, nullptr));
    EXPECT_TRUE(a->CanSeeUnit(c, nullptr));
    EXPECT_EQ(a->listIndexHint, 1);
    // Everyone after the removed unit moves up one place; the answers stay with the units.
    battle_->UnitList().Remove(first, true);
    EXPECT_FALSE(a->CanSeeUnit(b, nullptr));
    EXPECT_TRUE(a->CanSeeUnit(c, nullptr));
    EXPECT_EQ(a->listIndexHint, 0);
    // The places were first 0, a 1, b 2, c 3; with first gone, c moves from 3 to 2.
    EXPECT_EQ(c->listIndexHint, 2);
}
