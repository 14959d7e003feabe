// Every shipped briefing as the player reads it at 800 x 600: no line runs under the page or done
// buttons, and the situation, the mission, the forces and the enemy stand apart, an empty line
// between each.
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "ShippedScenarioFiles.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/PString.h"
#include "framework/PictureButtons.h"
#include "platform/Font.h"
#include "shell/BriefingText.h"
#include "shell/BriefingTextPane.h"
#include "shell/Game.h"

namespace {

constexpr int32_t kFixedPitchFont = 2;
constexpr int32_t kLineLeft = 2;
constexpr int32_t kFirstBaseline = 12;
constexpr int32_t kLineStep = 15;

bool Meets(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class ShippedBriefingScreensTest : public ShippedGameFixture {
  protected:
    // Checks the briefing now on screen; what names it goes into the failures.
    void CheckShownBriefing(Game& game, const std::string& what)
    {
        SCOPED_TRACE(what);
        BriefingTextPane* pane = game.BriefingPane();
        ASSERT_NE(pane, nullptr);
        Pane* box = pane->Parent();
        ASSERT_NE(box, nullptr);
        std::vector<Rect> buttons;
        for (int i = 0; i < box->ChildCount(); ++i)
            if (auto* button = dynamic_cast<PictureStripButton*>(box->ChildAt(i)))
                buttons.push_back(button->GetBounds());
        ASSERT_GE(buttons.size(), 3u);
        const std::vector<std::string>& lines = pane->Lines();
        ASSERT_FALSE(lines.empty());
        const Rect& at = pane->GetBounds();
        const int32_t ascent = platform::FontAscent(kFixedPitchFont);
        const int32_t descent = platform::FontDescent(kFixedPitchFont);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty())
                continue;
            PString255 text;
            text.AssignCString(lines[i].c_str());
            const int32_t width = TextWidth(&text, kFixedPitchFont);
            ASSERT_GT(width, 0);
            const int32_t baseline =
                kFirstBaseline + kLineStep * static_cast<int32_t>(i % kBriefingLinesPerPage);
            const Rect drawn{at.left + kLineLeft, at.top + baseline - ascent, at.left + kLineLeft + width,
                             at.top + baseline + descent};
            for (const Rect& button : buttons)
                EXPECT_FALSE(Meets(drawn, button))
                    << "page " << i / kBriefingLinesPerPage + 1 << ", line \"" << lines[i] << "\" runs to x "
                    << drawn.right << ", under the button at (" << button.left << ", " << button.top << ")";
        }
        int headings = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            for (const char* heading : {"SITUATION.", "MISSION.", "FORCES.", "ENEMY."}) {
                if (lines[i].rfind(heading, 0) != 0)
                    continue;
                ++headings;
                const bool opensAPage = i % kBriefingLinesPerPage == 0;
                EXPECT_TRUE(opensAPage || lines[i - 1].empty())
                    << heading << " follows \"" << lines[i - 1] << "\" without an empty line";
            }
        }
        if (what.find("general") == std::string::npos) {
            EXPECT_EQ(headings, 4);
        }
    }
};

} // namespace

TEST_F(ShippedBriefingScreensTest, EveryShippedBriefingStandsClearOfTheButtonsWithItsParagraphsApart)
{
    Game& game = StartToMainScreen();
    ASSERT_EQ(gApplication->ScreenWidth(), 800);
    std::vector<Shipped> files = shipped_;
    for (const std::string& path : ShippedFiles({".qvf"}))
        files.push_back({path, path});
    ASSERT_GE(files.size(), 9u);
    int shown = 0;
    for (const Shipped& s : files) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(LoadAsFromTheList(game, s.path));
        const Scenario* scenario = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
        ASSERT_NE(scenario, nullptr);
        for (int32_t side : {0, 1, 2}) {
            ASSERT_TRUE(scenario->briefing[side].present) << side;
            game.ShowBriefing(side, false, false, 85, true);
            CheckShownBriefing(game, side == 2 ? "general" : (side == 0 ? "Axis" : "Allied"));
            ++shown;
        }
        if (gOperation) {
            // The next battle's briefing: the general text, then the side's on a page of its own.
            for (int32_t side : {0, 1}) {
                game.ShowBriefing(side, true, false, 85, true);
                CheckShownBriefing(game, side == 0 ? "next battle, Axis" : "next battle, Allied");
                ++shown;
            }
        }
    }
    EXPECT_GE(shown, 24);
}
