/*
 * Checks what a unit's order, set-up and phase calls do beyond changing its own path: notices to
 * the unit's kind, the question of which floor to take, the reset of its figures and the link to a
 * headquarters. NoticeUnit overrides the functions these calls go through, counts the notices and
 * answers from fields that a test fills in. The floor question is held by BattleScreen and not by
 * the unit, so it stays open from one call to the next until something closes it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shell/BattleScreen.h"
#include "units/UnitRulesFixture.h"

namespace {

constexpr int32_t kMoveCode = 20;
constexpr int kLightBuilding = 48;

// An unarmed unit that counts the kinds' order-change notices and whose floors a test fills.
class NoticeUnit : public TestUnit {
  public:
    NoticeUnit() : TestUnit(kInfantry) {}
    void DropBlockedWaypoints() override { ++notices; }
    bool IsUnarmed() override { return true; }
    // Notes the point it was asked about and says yes only beyond x 50, so a test can check both
    // that the right point arrived and that the answer was passed back.
    bool CanBearOnPoint(float px, float py) override
    {
        askedX = px;
        askedY = py;
        return px > 50.0f;
    }
    // Height 0 asks about the ground floor and any other height about the upper one. The crowding
    // unit itself is never reported through the pointer, only whether there is one.
    bool FindCrowdingUnit(float, float, float height, Unit**) override
    {
        return height == 0.0f ? groundTaken : upperTaken;
    }
    int notices = 0;
    float askedX = 0.0f;
    float askedY = 0.0f;
    bool groundTaken = false;
    bool upperTaken = false;
};

class UnitOrderNoticesTest : public UnitRulesTest {
  protected:
    // An open floor question would otherwise carry over into the next test, since BattleScreen is
    // not part of this fixture.
    void TearDown() override
    {
        BattleScreen::CloseTwoChoiceMenu();
        UnitRulesTest::TearDown();
    }
    NoticeUnit* AddNoticeUnit(uint8_t sideByte)
    {
        auto* unit = new NoticeUnit;
        unit->side = SideByte(sideByte);
        unit->active = 1;
        unit->x = unit->y = 30.0f;
        battle_->AddUnit(unit);
        return unit;
    }
    // The 20-m cell of the point becomes a light building.
    void BuildingAt(float px, float py)
    {
        Battlefield& map = *battle_->GetBattlefield();
        // A 20-m cell is ten fine cells of 2 m across. For 110 the division gives 5.5, cut to 5,
        // so fine cells 50 to 59 are changed, which is the ground from 100 to 120 m.
        const int ci = static_cast<int>(px / 20.0f) * 10, cj = static_cast<int>(py / 20.0f) * 10;
        for (int i = ci; i < ci + 10; ++i)
            for (int j = cj; j < cj + 10; ++j) {
                uint16_t& cell = map.FineCell(i, j);
                // The terrain type sits above the low ten bits. Keeping the masked bits leaves the
                // height of the ground as it was.
                cell = static_cast<uint16_t>((kLightBuilding << 10) | (cell & Battlefield::kHeightIndexMask));
            }
    }
};

} // namespace

TEST_F(UnitOrderNoticesTest, ClearingWaypointsNotifiesOnlyForTheViewingPlayersUnits)
{
    for (int viewing = 0; viewing < 2; ++viewing) {
        game_.SetViewingSide(viewing);
        for (int sideByte = 0; sideByte < 2; ++sideByte) {
            NoticeUnit* unit = AddNoticeUnit(static_cast<uint8_t>(sideByte));
            unit->ClearWaypoints();
            // Side bytes run opposite to the viewing side: units with side byte 1 belong to
            // viewing side 0, and those with 0 to viewing side 1.
            EXPECT_EQ(unit->notices, sideByte == 1 - viewing ? 1 : 0) << viewing << sideByte;
        }
    }
}

TEST_F(UnitOrderNoticesTest, AnUnarmedUnitOrderedIntoABuildingIsAskedForItsFloor)
{
    BuildingAt(110.0f, 110.0f);
    NoticeUnit* unit = AddNoticeUnit(0);
    unit->IssueOrder(110.0f, 110.0f, kMoveCode, nullptr, false, false, false, true);
    ASSERT_EQ(unit->waypointCount, 1);
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), unit);

    // The first question is closed by hand, so that a null afterwards means that no new one was
    // asked.
    BattleScreen::CloseTwoChoiceMenu();
    unit->IssueOrder(150.0f, 150.0f, kMoveCode, nullptr, false, false, false, true);
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), nullptr);
    // This point lies in the same building cell as the first order, but with the fifth argument
    // true the floor is not asked for.
    unit->IssueOrder(115.0f, 115.0f, kMoveCode, nullptr, true, false, false, true);
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), nullptr);
}

TEST_F(UnitOrderNoticesTest, SetUpMovesIntoABuildingTakeTheFreeFloorOrAsk)
{
    BuildingAt(110.0f, 110.0f);
    // With one floor taken the unit goes to the other without a question. With both free it is
    // placed on the ground floor, height 0, and the player is asked.
    const struct {
        bool groundTaken;
        bool upperTaken;
        float height;
        bool asked;
    } cases[] = {
        {true, false, 1.0f, false},
        {false, true, 0.0f, false},
        {false, false, 0.0f, true},
    };
    for (const auto& c : cases) {
        // Units from earlier rows remain at the same point but do not crowd this one, because
        // NoticeUnit answers from its two fields alone.
        NoticeUnit* unit = AddNoticeUnit(0);
        unit->groundTaken = c.groundTaken;
        unit->upperTaken = c.upperTaken;
        EXPECT_EQ(unit->RepositionTo(110.0f, 110.0f, true, nullptr, true), 1);
        EXPECT_FLOAT_EQ(unit->heightAboveGround, c.height) << c.groundTaken << c.upperTaken;
        EXPECT_EQ(BattleScreen::FloorChoiceUnit(), c.asked ? unit : nullptr) << c.groundTaken << c.upperTaken;
        BattleScreen::CloseTwoChoiceMenu();
    }
}

TEST_F(UnitOrderNoticesTest, ADeletedUnitTakesItsFloorQuestionWithIt)
{
    // The unit is never added to the battle, so the test can delete it itself. Its destruction
    // must withdraw the question, or BattleScreen would be left with a pointer to freed memory.
    auto* unit = new NoticeUnit;
    BattleScreen::OpenTwoChoiceMenu(unit);
    delete unit;
    EXPECT_EQ(BattleScreen::FloorChoiceUnit(), nullptr);
}

TEST_F(UnitOrderNoticesTest, ThePhaseStartClearsTheFirstShotMarkAndResetsFiguresOverTheNetwork)
{
    for (int32_t playKind : {kPlayOneMachine, kPlayNetwork}) {
        game_.SetPlayKind(playKind);
        NoticeUnit* unit = AddNoticeUnit(0);
        unit->shotThisPhase = 1;
        unit->members[1] = MemberRecord{5, 7, 9};
        unit->BeginActionPhase();
        EXPECT_EQ(unit->shotThisPhase, 0);
        // The shot mark is cleared in both kinds of play. Only over the network do the figures go
        // back to state 2 with a pose timer of 0, and only there is DropBlockedWaypoints called,
        // which the notice count shows.
        const bool network = playKind == kPlayNetwork;
        EXPECT_EQ(unit->members[1].state, network ? 2u : 5u);
        EXPECT_EQ(unit->members[1].poseTimer, network ? 0u : 7u);
        EXPECT_EQ(unit->notices, network ? 1 : 0);
    }
}

TEST_F(UnitOrderNoticesTest, ActingOnAUnitsPositionAsksTheKindAtThatPoint)
{
    NoticeUnit* unit = AddNoticeUnit(0);
    TestUnit* near = Add(Unit::kInfantry, 1, 40.0f, 45.0f);
    TestUnit* far = Add(Unit::kInfantry, 1, 60.0f, 65.0f);
    EXPECT_FALSE(unit->ActOnUnitPosition(near));
    EXPECT_EQ(unit->askedX, 40.0f);
    EXPECT_EQ(unit->askedY, 45.0f);
    EXPECT_TRUE(unit->ActOnUnitPosition(far));
    EXPECT_EQ(unit->askedY, 65.0f);
}

TEST_F(UnitOrderNoticesTest, ASetUpMoveBringsTheUnitIntoCommandAtOnce)
{
    TestUnit* hq = Add(Unit::kInfantry, 0, 100, 120);
    hq->headquartersLevel = 2;
    hq->spottedLevel = 3;
    TestUnit* team = Add(Unit::kInfantry, 0, 10, 10);
    // Establishes that the team is out of command where it starts, about 142 m from the
    // headquarters. The link found after the move, at 20 m, must then have been made by
    // RepositionTo itself.
    team->UpdateCommandLink();
    ASSERT_EQ(team->headquarters, nullptr);
    EXPECT_EQ(team->RepositionTo(100.0f, 100.0f, true, nullptr, true), 1);
    EXPECT_EQ(team->headquarters, hq);
}
