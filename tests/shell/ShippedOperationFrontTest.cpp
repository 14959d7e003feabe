// The shipped operation's first battle, opened as a player opens it against the computer: when the
// player presses GO at the end of the set-up, the computer sets up its side and groups the
// battle's objectives. In an operation scored by its front, it also marks where it means to stand
// when the battle ends, a little behind the front: the attacker one or two places beyond the
// front (the last well beyond it, in the middle half of the map across), the defender two places
// just beyond it at a quarter and three quarters of the way across.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "opponent/ObjectiveGroup.h"

namespace {

// The places the computer made for itself: the points of kind 2 in its objective groups.
std::vector<const ObjectiveFlag*> PlannerPointsInGroups(const Battle& battle)
{
    std::vector<const ObjectiveFlag*> made;
    if (!battle.objectiveGroups)
        return made;
    for (int g = 0; g < battle.objectiveGroups->Count(); ++g) {
        auto* group = static_cast<ObjectiveGroup*>(battle.objectiveGroups->GetAt(g));
        for (int i = 0; i < group->Count(); ++i) {
            auto* point = static_cast<const ObjectiveFlag*>(group->GetAt(i));
            if (point->sizeClass == 2)
                made.push_back(point);
        }
    }
    return made;
}

// Where the computer's places lie, from the operation's front. The front, in metres from the
// map's x = 0 or y = 0 edge, is the line less the window's offset, counted from the far side for
// edges 1 and 2; a cell is 20 m. "Along" is the advance axis, "across" the other.
struct Front {
    bool alongX;
    float front;
    float sense; // +1 when the places lie toward larger coordinates
    float depth;
    float alongSize;
    float acrossSize;
    float Along(const ObjectiveFlag& p) const { return alongX ? p.x : p.y; }
    float Across(const ObjectiveFlag& p) const { return alongX ? p.y : p.x; }
};

Front FrontOf(const Operation& op, const Battlefield& map)
{
    const int32_t edge = op.advanceDirection;
    const bool alongX = edge == 0 || edge == 2;
    const Battlefield& whole = op.GetBattlefield() ? *op.GetBattlefield() : map;
    const int32_t cells = alongX ? whole.Width() : whole.Height();
    const int32_t distance = edge == 0   ? op.advance - op.windowX
                             : edge == 1 ? cells - op.advance - op.windowY
                             : edge == 2 ? cells - op.advance - op.windowX
                                         : op.advance - op.windowY;
    return {alongX,
            static_cast<float>(distance) * 20.0f,
            edge == 0 || edge == 3 ? 1.0f : -1.0f,
            op.depth,
            alongX ? map.WidthMetres() : map.HeightMetres(),
            alongX ? map.HeightMetres() : map.WidthMetres()};
}

class ShippedOperationFrontTest : public ShippedGameFixture {
  protected:
    // The operation taken from the list for one player on the side of the plate picked, against
    // the computer, its battle screen open in the set-up; then GO, and the computer sets up.
    void SetUpTheFirstBattle(int32_t plateCommand, int32_t playerSide)
    {
        Game& game = StartToMainScreen();
        Minimise();
        ASSERT_TRUE(LoadAsFromTheList(game, CopyShippedOperation(programDir_.Path())));
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gOperation, nullptr);
        game.HandleCommand(plateCommand);
        game.HandleCommand(111);
        for (int i = 0; i < 3 && !(gBattle && gBattle->controlPanel); ++i)
            game.HandleCommand(86);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_NE(gBattle->controlPanel, nullptr);
        ASSERT_EQ(game.LocalSide(), playerSide);
        ASSERT_EQ(game.HumanPlayers(), 1);
        ASSERT_TRUE(gBattle->inSetup);
        ASSERT_EQ(gBattle->objectiveGroups, nullptr);
        ASSERT_NE(gOperation->scoringKind, 2) << "the operation is scored by its front";
        game.HandleCommand(9);
        ASSERT_NE(gBattle, nullptr);
        ASSERT_FALSE(gBattle->inSetup);
        ASSERT_NE(gBattle->objectiveGroups, nullptr);
        computerDefends_ = gBattle->sideCode != 2 && gBattle->sideCode != 1 - playerSide;
    }
    bool computerDefends_ = false;
};

} // namespace

// The player attacks: the computer's defender takes two places 0.75 depth beyond the front, at a
// quarter and three quarters of the way across the map.
TEST_F(ShippedOperationFrontTest, TheDefendingComputerMarksTwoPlacesJustBehindTheFrontAsItSetsUp)
{
    ASSERT_NO_FATAL_FAILURE(SetUpTheFirstBattle(110, 1));
    ASSERT_TRUE(computerDefends_);
    const Front f = FrontOf(*gOperation, *gBattle->GetBattlefield());
    const std::vector<const ObjectiveFlag*> made = PlannerPointsInGroups(*gBattle);
    ASSERT_EQ(made.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(f.Along(*made[k]), f.front + f.sense * 0.75f * f.depth);
        EXPECT_FLOAT_EQ(f.Across(*made[k]), f.acrossSize * (k == 0 ? 0.25f : 0.75f));
    }
}

// The player defends: the computer's attacker takes one or two places beyond the front, the last
// 2.5 to 3.5 depths beyond it in the middle half of the map across, any other 0.75 to 1.75 depths
// beyond it; none nearer the map's rim than 10 m.
TEST_F(ShippedOperationFrontTest, TheAttackingComputerMarksPlacesWellBehindTheFrontAsItSetsUp)
{
    ASSERT_NO_FATAL_FAILURE(SetUpTheFirstBattle(109, 0));
    ASSERT_FALSE(computerDefends_);
    const Front f = FrontOf(*gOperation, *gBattle->GetBattlefield());
    const std::vector<const ObjectiveFlag*> made = PlannerPointsInGroups(*gBattle);
    ASSERT_GE(made.size(), 1u);
    ASSERT_LE(made.size(), 2u);
    for (size_t k = 0; k < made.size(); ++k) {
        const bool last = k + 1 == made.size();
        const float along = f.Along(*made[k]);
        const float lo = f.front + f.sense * (last ? 2.5f : 0.75f) * f.depth;
        const float hi = f.front + f.sense * (last ? 3.5f : 1.75f) * f.depth;
        const float clampedLo = std::clamp(std::min(lo, hi), 10.0f, f.alongSize - 10.0f);
        const float clampedHi = std::clamp(std::max(lo, hi), 10.0f, f.alongSize - 10.0f);
        EXPECT_GE(along, clampedLo - 1e-3f) << "place " << k;
        EXPECT_LE(along, clampedHi + 1e-3f) << "place " << k;
        const float across = f.Across(*made[k]);
        EXPECT_GE(across, last ? f.acrossSize * 0.25f : 10.0f) << "place " << k;
        EXPECT_LE(across, last ? f.acrossSize * 0.75f : f.acrossSize - 10.0f) << "place " << k;
    }
}
