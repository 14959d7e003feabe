#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One line of a content recipe, split into words ("quoted text" is one word), with where it came
// from so that a failure can name the line.
struct RecipeLine {
    std::string where;
    std::vector<std::string> words;
};

// A recipe with its includes read and its macros expanded, plus the named colours it defined.
struct Recipe {
    std::vector<RecipeLine> lines;
    std::map<std::string, std::string> colours;
    // Every file read, for the build's dependency list.
    std::vector<std::filesystem::path> files;
};

// Reads file and what it includes ("include NAME", relative to root). "colour NAME #rrggbb" names a
// colour; "macro NAME" ... "end" defines lines that "use NAME a b c" repeats with $1, $2, ...
// replaced. False with a message naming the line when something cannot be read.
bool LoadRecipe(const std::filesystem::path& file, const std::filesystem::path& root, Recipe& out,
                std::string& error);

// Where a fault of the recipe as a whole is told (a size or length it never states): its own
// file's first line, as "name:1".
std::string RecipeStart(const Recipe& recipe);
// Splits one line into words; "# " (a hash and a space) outside quotes starts a comment, so that
// colours may be written #rrggbb.
std::vector<std::string> SplitRecipeWords(const std::string& line);
