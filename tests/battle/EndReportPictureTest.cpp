/*
 * Fills a small battle, opens its end report and draws it into the app's frame, once for a battle
 * alone and once with an operation set globally. The first test checks the pane's size and place
 * and counts text-coloured pixels on two lines, while the second checks only that the picture is
 * saved. Both fill the battle before the report opens and draw before looking at the frame.
 */
#include <gtest/gtest.h>

#include "battle/BattleFixture.h"
#include "battle/EndReportPane.h"
#include "support/AppFixture.h"

namespace {

class EndReportPicture : public PictureAppFixture {
  protected:
    // A battle the local side 0 won with losses on both sides.
    static void FillBattle(BattleFixture& f)
    {
        f.battle->inSetup = 0;
        f.battle->title.AssignCString("The Mill at Orvasse");
        f.battle->sideBonusPoints[kAxisSide] = 300;
        f.battle->sideBonusPoints[kAlliedSide] = 100;
        // Even units get 0 and odd ones 1. With 27 men each, the losses come to 0 + 2 + 9 = 11 and
        // 1 + 3 + 9 = 13; the last two units are inactive with all nine men lost.
        for (int i = 0; i < 6; ++i) {
            TestUnit* unit = f.Add(Unit::kInfantry, i % 2 ? 1 : 0, 20.0f * i, 40.0f);
            unit->men = 9;
            unit->spottedLevel = i < 4 ? 3 : 0;
            unit->active = i < 4 ? 1 : 0;
            unit->casualties = i < 4 ? i : 9;
            unit->firingWeapon = true;
        }
    }
    // How many pixels of the report differ from its plate at the text's place.
    int InkAt(const Rect& report, int x, int y, int w)
    {
        const platform::Surface565& frame = app().Frame();
        int ink = 0;
        for (int row = report.top + y; row < report.top + y + 14; ++row) {
            // Only exact matches with this one colour count, so a blended edge pixel adds nothing.
            for (int col = report.left + x; col < report.left + x + w; ++col)
                ink += frame.Row(row)[col] == app().MakePixel(200, 200, 210) ? 1 : 0;
        }
        return ink;
    }
};

} // namespace

TEST_F(EndReportPicture, AWonBattle)
{
    BattleFixture f;
    FillBattle(f);
    f.battle->ShowEndReport(false, false);
    ASSERT_NE(f.battle->endReport, nullptr);
    const Rect bounds = f.battle->endReport->GetBounds();
    EXPECT_EQ(bounds.Width(), 450);
    EXPECT_EQ(bounds.Height(), 600);
    EXPECT_EQ(bounds.left, (800 - 450) / 2);
    app().DrawFrame();
    // The strips are 14 rows high, 118 to 131 here and 133 to 146 below, so neither line's ink can
    // count for the other.
    EXPECT_GT(InkAt(bounds, 43, 118, 364), 20) << "the second line is written in its colour";
    EXPECT_GT(InkAt(bounds, 43, 133, 364), 20) << "the result line too";
    EXPECT_TRUE(SaveFrame("end-report.png"));
}

TEST_F(EndReportPicture, ABattleOfAnOperation)
{
    BattleFixture f;
    FillBattle(f);
    Operation operation;
    operation.currentTurn = 1;
    operation.lastTurn = 4;
    operation.advance = 5;
    operation.dayCycleLength = 4;
    gOperation = &operation;
    f.battle->ShowEndReport(false, false);
    app().DrawFrame();
    EXPECT_TRUE(SaveFrame("end-report-operation.png"));
    // The operation is a local, so the global pointer must be cleared before it goes out of scope.
    gOperation = nullptr;
}
