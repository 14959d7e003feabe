// The words painted on the main screen's opening window: it comes again after every game, so it
// says what it is and what a click does, in words of its own and not the start picture's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Recipe.h"

namespace {

// The words of a picture recipe's text lines (its texts with their styles).
std::vector<std::string> PaintedWords(int number)
{
    const std::filesystem::path root = KESTRIN_CONTENT_ROOT;
    Recipe recipe;
    std::string error;
    EXPECT_TRUE(LoadRecipe(root / "pictures" / (std::to_string(number) + ".txt"), root, recipe, error))
        << error;
    std::vector<std::string> words;
    for (const RecipeLine& line : recipe.lines)
        if (!line.words.empty() && line.words[0] == "text")
            words.insert(words.end(), line.words.begin() + 1, line.words.end());
    return words;
}

} // namespace

TEST(OpeningWindowWords, TheOpeningWindowSaysItOpensTheMainScreen)
{
    const std::vector<std::string> opening = PaintedWords(11004);
    bool says = false;
    for (const std::string& words : opening) {
        says = says ||
               (words.find("MAIN SCREEN") != std::string::npos && words.find("CLICK") != std::string::npos);
        EXPECT_EQ(words.find("BEGIN"), std::string::npos) << words;
    }
    EXPECT_TRUE(says) << "no words of the opening window name the main screen and the click";
}
