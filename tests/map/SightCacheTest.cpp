/*
 * Stores sight answers for pairs of units in the battlefield's cache, looks them up again and
 * checks what must make them void. A scene supplies units and ground, the sight conditions supply
 * the current step, and answers are filed by unit index. An answer holds only while both units
 * last changed before the step it was stored at, so the step is set before storing. The first
 * store with the cache enabled creates it, sized for the units present then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "SightFixture.h"
#include "map/SightCache.h"

using namespace sightfixture;

namespace {

// Units spread over a 200 m map with woods, a building and a wall between them.
struct CacheScene {
    // Declared before the map, which holds a pointer to it: members are destroyed in reverse
    // order, so the map goes first.
    TestUnits units;
    std::unique_ptr<Battlefield> map = FlatMap(10);

    // The fixed seed puts the units in the same places on every run, at least 5 m inside the map's
    // edges. Their last change of -1 lies before the steps from 0 on, so a fresh answer is not
    // stale.
    explicit CacheScene(int count)
    {
        Paint(*map, 40, 40, 100, 90, 20);
        Paint(*map, 120, 100, 150, 130, 45);
        Paint(*map, 60, 140, 62, 190, 41);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(5.0f, 195.0f);
        for (int k = 0; k < count; ++k)
            units.units.push_back({place(random), place(random), 0.5f, -1});
        map->SetSightUnits(&units);
    }

    // Changes the step alone; season, weather and sight factor are read back and handed over as
    // they stood.
    void SetStep(int32_t step)
    {
        SightConditions conditions = map->GetSightConditions();
        conditions.step = step;
        map->SetSightConditions(conditions);
    }

    // The reference value the cached answers are compared with: a trace from ground height to
    // ground height between two units.
    float Trace(int a, int b)
    {
        const auto& ua = units.units[a];
        const auto& ub = units.units[b];
        float visibility = 0.0f;
        float distance = 0.0f;
        map->TraceLineOfSight(false, false, false, ua.x, ua.y, GroundMetres(), ub.x, ub.y, GroundMetres(),
                              visibility, distance);
        return visibility;
    }
};

} // namespace

TEST(SightCache, AnswersAsTracingDoesWithinItsPrecisionAtEveryStep)
{
    CacheScene scene(12);
    int partial = 0;
    for (int32_t step : {-1, 0, 1, 2399, 4094, 4095, 4096, 4097, 4799}) {
        // Without this, an answer left from the previous step could satisfy a lookup; the next
        // store makes a new cache.
        scene.map->DeleteSightCache();
        scene.SetStep(step);
        // One step earlier is enough: a change at the very step of storing would already make the
        // answer stale.
        for (auto& unit : scene.units.units)
            unit.lastChange = step - 1;
        const int n = scene.units.UnitCount();
        // Each of the 66 pairs of 12 units is stored once, higher index first. The lookups below
        // use both orders, 132 per step, so an answer must serve either unit.
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                const float v = scene.Trace(a, b);
                scene.map->StoreSightCache(b, a, v > 0.0f, v, false, false, false);
            }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                if (a == b)
                    continue;
                // Half of these traces run from the opposite end to the stored one, so the trace
                // must also agree with itself in both directions.
                const float v = scene.Trace(a, b);
                partial += v > 0.0f && v < 1.0f;
                SightCacheAnswer answer;
                ASSERT_TRUE(scene.map->LookUpSightCache(a, b, answer)) << "step " << step;
                EXPECT_NEAR(answer.visibility, v, 1.0f / 65000.0f) << "step " << step;
                EXPECT_EQ(answer.seen, v > 0.0f);
            }
    }
    // Counts the lines neither blocked nor fully clear; with only 0 and 1 the precision check
    // would prove little.
    EXPECT_GT(partial, 10);
}

TEST(SightCache, StepsKeepTheirValueUpToTheLastStepOfAnActionPhase)
{
    for (int32_t step : {0, 4094, 4095, 4096, 4799})
        EXPECT_EQ(SightCache::StoredStep(step), step);
    EXPECT_EQ(SightCache::StoredStep(-1), 0);
    // For so large a step only one thing is asked: the stored value must not equal the mark of an
    // empty entry.
    EXPECT_NE(SightCache::StoredStep(70000), SightCache::kEmptyStep);
}

TEST(SightCache, AChangeOfEitherUnitMakesTheAnswerStale)
{
    CacheScene scene(3);
    scene.SetStep(4500);
    scene.map->StoreSightCache(0, 1, true, 0.5f, false, false, false);
    SightCacheAnswer answer;
    EXPECT_TRUE(scene.map->LookUpSightCache(0, 1, answer));
    // The answer was stored at 4500 too, so an equal step already counts as a later change.
    // Changing unit 1 alone voids the pair in both orders.
    scene.units.units[1].lastChange = 4500;
    EXPECT_FALSE(scene.map->LookUpSightCache(0, 1, answer));
    EXPECT_FALSE(scene.map->LookUpSightCache(1, 0, answer));
}

TEST(SightCache, FlagsBelongToTheirUnitAndAKeptVisibilitySurvives)
{
    CacheScene scene(4);
    scene.SetStep(10);
    scene.map->StoreSightCache(3, 1, true, 0.25f, true, true, false);
    SightCacheAnswer answer;
    ASSERT_TRUE(scene.map->LookUpSightCache(3, 1, answer));
    EXPECT_TRUE(answer.flag);
    EXPECT_TRUE(answer.flagsGiven);
    EXPECT_TRUE(answer.seen);
    ASSERT_TRUE(scene.map->LookUpSightCache(1, 3, answer));
    EXPECT_FALSE(answer.flag);
    // The pair shares one visibility and one seen value, while the flag depends on which unit
    // asks. This store passes -1 as visibility: the 0.25 stays, seen turns false, and unit 3's own
    // flag is still set.
    scene.map->StoreSightCache(1, 3, false, -1.0f, false, true, true);
    ASSERT_TRUE(scene.map->LookUpSightCache(3, 1, answer));
    EXPECT_NEAR(answer.visibility, 0.25f, 1.0f / 65000.0f);
    EXPECT_FALSE(answer.seen);
    EXPECT_FALSE(answer.flagsGiven);
    EXPECT_TRUE(answer.flag);
}

TEST(SightCache, UnitsAddedAfterTheCacheWasMadeAreAnsweredWithoutIt)
{
    CacheScene scene(3);
    scene.SetStep(100);
    scene.map->StoreSightCache(0, 1, true, 1.0f, false, false, false);
    // The size stays at 3, so the units added next, with indices 3 and 4, have no place in it.
    ASSERT_EQ(scene.map->GetSightCache()->Size(), 3);
    // A crew leaves its gun during the action phase.
    scene.units.units.push_back({100, 100, 0.5f, -1});
    scene.units.units.push_back({120, 100, 0.5f, -1});
    scene.map->StoreSightCache(0, 3, true, 1.0f, false, false, false);
    scene.map->StoreSightCache(4, 3, true, 1.0f, false, false, false);
    SightCacheAnswer answer;
    EXPECT_FALSE(scene.map->LookUpSightCache(0, 3, answer));
    EXPECT_FALSE(scene.map->LookUpSightCache(4, 3, answer));
    EXPECT_FALSE(scene.map->LookUpSightCache(-1, 0, answer));
    EXPECT_TRUE(scene.map->LookUpSightCache(1, 0, answer));
    scene.map->InvalidateSightCacheNear(100, 100, 50);
    // A list that shrank below a cached index answers nothing for it.
    scene.units.units.resize(1);
    // Index 1 still fits the cache of 3 but no longer the list of one unit, so both limits have to
    // be checked.
    EXPECT_FALSE(scene.map->LookUpSightCache(1, 0, answer));
    scene.map->InvalidateSightCacheNear(100, 100, 50);
}

TEST(SightCache, AnImpactForgetsOnlyTheLinesPassingNearIt)
{
    TestUnits units;
    units.units = {{10, 10, 0, -1}, {110, 10, 0, -1}, {10, 110, 0, -1}, {10, 150, 0, -1}};
    auto map = FlatMap(10);
    map->SetSightUnits(&units);
    SightConditions conditions;
    conditions.step = 50;
    map->SetSightConditions(conditions);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            map->StoreSightCache(a, b, true, 1.0f, false, false, false);
    // Four units make 4 * 3 / 2 = 6 pairs.
    EXPECT_EQ(map->GetSightCache()->StoredCount(), 6);

    map->InvalidateSightCacheNear(60, 14, 5);
    SightCacheAnswer answer;
    EXPECT_FALSE(map->LookUpSightCache(0, 1, answer)); // passes 4 m away
    EXPECT_TRUE(map->LookUpSightCache(0, 2, answer));
    EXPECT_TRUE(map->LookUpSightCache(1, 2, answer)); // passes 32 m away
    // Beyond an end of the segment only within the radius of the end counts.
    map->InvalidateSightCacheNear(10, 157, 5);
    // The point is in line with the segment but 7 m past its end at y = 150, outside the radius of
    // 5. Measured to the endless line the distance would be 0 and the answer lost.
    EXPECT_TRUE(map->LookUpSightCache(2, 3, answer));
    // Now 4 m past the end, within the radius.
    map->InvalidateSightCacheNear(10, 154, 5);
    EXPECT_FALSE(map->LookUpSightCache(2, 3, answer));

    map->DeleteSightCache();
    EXPECT_FALSE(map->LookUpSightCache(0, 2, answer));
    EXPECT_EQ(map->GetSightCache(), nullptr);
}

TEST(SightCache, ADisabledCacheNeitherStoresNorAnswers)
{
    CacheScene scene(3);
    scene.SetStep(5);
    scene.map->SetSightCacheEnabled(false);
    scene.map->StoreSightCache(0, 1, true, 1.0f, false, false, false);
    EXPECT_EQ(scene.map->GetSightCache(), nullptr);
    scene.map->SetSightCacheEnabled(true);
    scene.map->StoreSightCache(0, 1, true, 1.0f, false, false, false);
    // Disabling must silence even an answer stored while the cache was enabled.
    scene.map->SetSightCacheEnabled(false);
    SightCacheAnswer answer;
    EXPECT_FALSE(scene.map->LookUpSightCache(0, 1, answer));
}

TEST(SightCache, AFireStartedByAnImpactForgetsTheLinesThroughItsCell)
{
    TestUnits units;
    units.units = {{10, 50, 0, -1}, {190, 50, 0, -1}, {10, 150, 0, -1}, {190, 150, 0, -1}};
    auto map = FlatMap(10);
    map->SetSightUnits(&units);
    SightConditions conditions;
    conditions.step = 50;
    map->SetSightConditions(conditions);
    map->StoreSightCache(0, 1, true, 1.0f, false, false, false);
    map->StoreSightCache(2, 3, true, 1.0f, false, false, false);
    map->ImpactAt(105, 45, true, false); // the cell 100..120 x 40..60, its centre 0 m from line 0-1
    SightCacheAnswer answer;
    EXPECT_FALSE(map->LookUpSightCache(0, 1, answer));
    EXPECT_TRUE(map->LookUpSightCache(2, 3, answer));
    // The same level again changes nothing and forgets nothing.
    map->StoreSightCache(0, 1, true, 1.0f, false, false, false);
    map->ImpactAt(105, 45, true, false);
    EXPECT_TRUE(map->LookUpSightCache(0, 1, answer));
}
