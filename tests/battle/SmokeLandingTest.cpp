// Where a smoke round comes down it scores the ground no more than its battery's own shell: over
// every smoke round of our data, the round lands on open ground through the battle's landing of a
// timed item, and so does the high explosive of the same weapon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "BattleFixture.h"
#include "battle/ShotRecord.h"
#include "map/GroundMark.h"
#include "units/GameDataTables.h"
#include "units/fire/CraterFigures.h"

namespace {

class SmokeLanding : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(LoadGameDataTables()); }
    void TearDown() override { FreeGameDataTables(); }
};

// The first round row of the kind among the weapon's pairs, or 0.
int32_t PairOfKind(int32_t weapon, uint32_t kind)
{
    const WeaponRecord& w = gWeaponTable.Row(weapon);
    for (int p = 0; p < WeaponRecord::kRoundRowCount && w.RoundRow(p) >= 1; ++p)
        if (gRoundTable.Row(w.RoundRow(p)).kind == kind)
            return w.RoundRow(p);
    return 0;
}

// The widest mark (radius, m) made at the point, 0 when none lies there.
float WidestMarkNear(Battlefield& map, float x, float y)
{
    float widest = 0.0f;
    for (PointerList* list : {map.GroundMarks(), map.SecondGroundMarks()})
        for (int i = 0; i < list->Count(); ++i) {
            const auto* mark = static_cast<const GroundMark*>(list->GetAt(i));
            if (std::hypot(mark->x - x, mark->y - y) < 1.0f)
                widest = std::max(widest, mark->radius);
        }
    return widest;
}

// The round of the kind from the weapon, landed on open ground in a battle of its own as an
// indirect shell comes down; the widest mark it leaves (radius, m), 0 for none.
float MarkOfLanding(int32_t weapon, int32_t roundKind)
{
    BattleFixture fixture(20, 20);
    Battle& battle = *fixture.battle;
    // Every smoke round of ours is in service by mid-1944.
    battle.date = 4406;
    battle.stepClock = 0;
    ShotRecord* item = battle.AddTimedItem(nullptr, nullptr, 0, kAlliedByte, 0);
    item->shotKind = 2;
    item->weapon = weapon;
    item->roundKind = roundKind;
    item->landingX = 200.0f;
    item->landingY = 200.0f;
    item->startX = 0.0f;
    item->startY = 200.0f;
    battle.ResolveTimedItem(item);
    return WidestMarkNear(*battle.GetBattlefield(), 200.0f, 200.0f);
}

} // namespace

TEST_F(SmokeLanding, EverySmokeRoundScoresTheGroundNoMoreThanItsBatterysShell)
{
    int cases = 0;
    for (int32_t weapon = 0; weapon < gWeaponTable.Count(); ++weapon) {
        const int32_t smoke = PairOfKind(weapon, 5);
        if (smoke == 0)
            continue;
        const int32_t shell = PairOfKind(weapon, 0);
        ASSERT_NE(shell, 0) << "weapon " << weapon << " has smoke but no shell";
        const float smokeMark = MarkOfLanding(weapon, 5);
        const float shellMark = MarkOfLanding(weapon, 0);
        std::printf("weapon %3d: smoke row %3d (%5.2f lb) mark radius %7.2f m; shell row %3d %5.2f m\n",
                    weapon, smoke, gRoundTable.Row(smoke).mass, smokeMark, shell, shellMark);
        EXPECT_LE(smokeMark, shellMark) << "weapon " << weapon << ", smoke row " << smoke;
        EXPECT_LE(smokeMark, kWidestImpactMark * 0.5f) << "weapon " << weapon;
        ++cases;
    }
    // Our mortars, guns and batteries with smoke: 8 cm, 75 mm M3, 81 mm, 10.5 cm, 105 mm, OQF 75 mm,
    // 2 inch, 3 inch and 25-pounder.
    EXPECT_EQ(cases, 9);
}
