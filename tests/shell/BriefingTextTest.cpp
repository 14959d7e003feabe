#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/BriefingText.h"

namespace {
std::vector<std::string> Wrap(const std::string& text)
{
    std::vector<std::string> lines;
    WrapBriefingText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), lines);
    return lines;
}
} // namespace

TEST(BriefingText, LinesBreakAtTheirLastSpaceFromSeventyCharacters)
{
    const std::string seventy(70, 'x');
    // Exactly 70 characters without a space break where they stand.
    EXPECT_EQ(Wrap(seventy + "yz"), (std::vector<std::string>{seventy, "yz"}));
    // A tab at column 68 gives 71 characters before the test; the break takes the tab's last space.
    const std::string tabbed = std::string(68, 'a') + "\tb";
    EXPECT_EQ(Wrap(tabbed), (std::vector<std::string>{std::string(68, 'a') + "  ", "b"}));
    // Words move on whole; a space in the first place is no place to break.
    const std::string words = std::string(60, 'w') + " " + std::string(12, 'v');
    EXPECT_EQ(Wrap(words), (std::vector<std::string>{std::string(60, 'w'), std::string(12, 'v')}));
    EXPECT_EQ(Wrap(" " + std::string(70, 'q')), (std::vector<std::string>{" " + std::string(69, 'q'), "q"}));
}

TEST(BriefingText, CarriageReturnsEndLinesAndOtherControlsAreDropped)
{
    EXPECT_EQ(Wrap("Hold\r\rthe\n mill\x01.\r"), (std::vector<std::string>{"Hold", "", "the mill."}));
    EXPECT_EQ(Wrap(""), std::vector<std::string>{});
    // No more than 2,000 lines, and 32 to a page.
    const std::vector<std::string> many = Wrap(std::string(2100, '\r'));
    EXPECT_EQ(many.size(), kMaxBriefingLines);
    EXPECT_EQ(BriefingPageCount(32), 1);
    EXPECT_EQ(BriefingPageCount(33), 2);
}
