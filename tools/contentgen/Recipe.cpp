#include "Recipe.h"

#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// How deep includes and macros may nest, together, and how many lines a recipe may come to with
// its includes and macros expanded (the largest shipped one comes to a few thousand).
constexpr int kMostNesting = 16;
constexpr size_t kMostLines = 200000;
constexpr size_t kLongestWord = 4096;

struct Macro {
    std::vector<RecipeLine> lines;
};

struct Reader {
    const fs::path& root;
    Recipe& out;
    std::string& error;
    std::map<std::string, Macro> macros;
    int depth = 0;

    bool Fail(const std::string& where, const std::string& what)
    {
        error = where + ": " + what;
        return false;
    }

    bool Expand(const RecipeLine& line)
    {
        const auto& w = line.words;
        if (w[0] == "colour") {
            if (w.size() != 3)
                return Fail(line.where, "colour takes a name and a value");
            out.colours[w[1]] = w[2];
            return true;
        }
        if (w[0] == "include") {
            // What goes wrong with an included file is told at the line that includes it.
            if (w.size() != 2)
                return Fail(line.where, "include takes one file");
            if (depth >= kMostNesting)
                return Fail(line.where, "includes nest too deeply");
            const fs::path path = root / w[1];
            std::error_code ignored;
            if (!fs::is_regular_file(path, ignored))
                return Fail(line.where, "the included file " + w[1] + " cannot be read");
            return ReadFile(path);
        }
        if (w[0] == "use") {
            if (w.size() < 2)
                return Fail(line.where, "use needs a macro name");
            const auto found = macros.find(w[1]);
            if (found == macros.end())
                return Fail(line.where, "no macro named " + w[1]);
            if (++depth > kMostNesting)
                return Fail(line.where, "macros nest too deeply");
            // A copy: a file the macro includes may define a macro of the same name again.
            const std::vector<RecipeLine> lines = found->second.lines;
            for (const RecipeLine& body : lines) {
                RecipeLine expanded{line.where + " (" + body.where + ")", {}};
                for (std::string word : body.words) {
                    for (size_t i = w.size() - 1; i >= 2; --i) {
                        std::string mark(1, '$');
                        mark += std::to_string(i - 1);
                        // The search goes on after what was put in, which may itself hold a mark.
                        for (size_t at = word.find(mark); at != std::string::npos;
                             at = word.find(mark, at + w[i].size()))
                            word.replace(at, mark.size(), w[i]);
                        if (word.size() > kLongestWord)
                            return Fail(line.where, "a word of the macro grows beyond " +
                                                        std::to_string(kLongestWord) + " characters");
                    }
                    expanded.words.push_back(word);
                }
                if (!Expand(expanded))
                    return false;
            }
            --depth;
            return true;
        }
        // Macros that use each other many times over would otherwise multiply without bound.
        if (out.lines.size() >= kMostLines)
            return Fail(line.where, "the recipe comes to more than " + std::to_string(kMostLines) + " lines");
        out.lines.push_back(line);
        return true;
    }

    bool ReadFile(const fs::path& path)
    {
        if (++depth > kMostNesting)
            return Fail(path.string(), "includes nest too deeply");
        std::ifstream in(path);
        if (!in)
            return Fail(path.string(), "cannot be read");
        out.files.push_back(path);
        const std::string name = path.filename().string();
        std::string text;
        Macro* defining = nullptr;
        std::string macroName, macroWhere;
        for (int number = 1; std::getline(in, text); ++number) {
            RecipeLine line{name + ":" + std::to_string(number), SplitRecipeWords(text)};
            if (line.words.empty())
                continue;
            if (line.words[0] == "macro") {
                if (defining || line.words.size() != 2)
                    return Fail(line.where, "macro takes one name and does not nest");
                macroName = line.words[1];
                macroWhere = line.where;
                defining = &macros[macroName];
                defining->lines.clear();
                continue;
            }
            if (line.words[0] == "end" && defining) {
                defining = nullptr;
                continue;
            }
            if (defining) {
                defining->lines.push_back(line);
                continue;
            }
            if (!Expand(line))
                return false;
        }
        if (defining)
            return Fail(macroWhere, "macro " + macroName + " has no end");
        --depth;
        return true;
    }
};

} // namespace

std::string RecipeStart(const Recipe& recipe)
{
    return (recipe.files.empty() ? std::string("recipe") : recipe.files.front().filename().string()) + ":1";
}

std::vector<std::string> SplitRecipeWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#' && (i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '#')) {
            break;
        } else if (c == '"') {
            const size_t close = line.find('"', i + 1);
            words.push_back(
                line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
            i = close == std::string::npos ? line.size() : close + 1;
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            words.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return words;
}

bool LoadRecipe(const fs::path& file, const fs::path& root, Recipe& out, std::string& error)
{
    Reader reader{root, out, error, {}, 0};
    return reader.ReadFile(file);
}
