// The head of the game-selection list (its top picture) keeps its words clear of the buttons the
// screen lays over it: the BATTLES and OPERATIONS tabs and the page buttons at its right, the
// delete button left of them. Read from the pictures' recipes, at both list widths.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
    int left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// "636-56" or "19".
int Evaluate(const std::string& expression)
{
    const size_t minus = expression.find('-', 1);
    if (minus == std::string::npos)
        return std::stoi(expression);
    return std::stoi(expression.substr(0, minus)) - std::stoi(expression.substr(minus + 1));
}

// The room each text line of the recipe takes: from its baseline up by its size, across by a
// generous width for bold capitals.
std::vector<std::pair<std::string, Box>> TextBoxes(const std::string& path)
{
    std::vector<std::pair<std::string, Box>> boxes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword, x, y, font, size, colour, align;
        if (!(words >> keyword) || keyword != "text")
            continue;
        words >> x >> y >> font >> size >> colour >> align;
        const std::string text = line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1);
        const int s = std::stoi(size);
        const int width = static_cast<int>(text.size()) * s * 3 / 4;
        const int left = align == "centre" ? Evaluate(x) - width / 2 : Evaluate(x);
        const int baseline = Evaluate(y);
        boxes.push_back({text, Box{left, baseline - s * 3 / 4, left + width, baseline + 1}});
    }
    return boxes;
}

} // namespace

TEST(GameSelectionHeadTest, TheColumnTitlesStandClearOfTheTabsAndPageButtons)
{
    struct Case {
        const char* picture;
        int width;
    };
    for (const Case& c : {Case{"11220", 636}, Case{"11223", 796}}) {
        SCOPED_TRACE(c.picture);
        const int w = c.width;
        // The tabs (85 by 18), the page buttons (70 by 18) and the delete button (100 by 24), as the
        // screen places them.
        const Box buttons[] = {{w - 170, 15, w - 85, 33},
                               {w - 170, 33, w - 85, 51},
                               {w - 80, 15, w - 10, 33},
                               {w - 80, 33, w - 10, 51},
                               {w - 285, 23, w - 185, 47}};
        std::string path = KESTRIN_GAME_DATA;
        path += "/content/pictures/";
        path += c.picture;
        path += ".txt";
        const auto boxes = TextBoxes(path);
        ASSERT_GE(boxes.size(), 5u);
        for (const auto& [text, box] : boxes) {
            EXPECT_LE(box.bottom, 62) << text << " stays in the head";
            for (const Box& b : buttons)
                EXPECT_FALSE(Overlap(box, b))
                    << "\"" << text << "\" lies under a button at (" << b.left << ", " << b.top << ")";
        }
    }
}
