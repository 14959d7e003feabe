#include "Recipe.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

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
            if (w.size() != 2)
                return Fail(line.where, "include takes one file");
            return ReadFile(root / w[1]);
        }
        if (w[0] == "use") {
            if (w.size() < 2)
                return Fail(line.where, "use needs a macro name");
            const auto found = macros.find(w[1]);
            if (found == macros.end())
                return Fail(line.where, "no macro named " + w[1]);
            if (++depth > 16)
                return Fail(line.where, "macros nest too deeply");
            for (const RecipeLine& body : found->second.lines) {
                RecipeLine expanded{line.where + " (" + body.where + ")", {}};
                for (std::string word : body.words) {
                    for (size_t i = w.size() - 1; i >= 2; --i) {
                        std::string mark(1, '$');
                        mark += std::to_string(i - 1);
                        for (size_t at = word.find(mark); at != std::string::npos; at = word.find(mark))
                            word.replace(at, mark.size(), w[i]);
                    }
                    expanded.words.push_back(word);
                }
                if (!Expand(expanded))
                    return false;
            }
            --depth;
            return true;
        }
        out.lines.push_back(line);
        return true;
    }

    bool ReadFile(const fs::path& path)
    {
        if (++depth > 16)
            return Fail(path.string(), "includes nest too deeply");
        std::ifstream in(path);
        if (!in)
            return Fail(path.string(), "cannot be read");
        out.files.push_back(path);
        const std::string name = path.filename().string();
        std::string text;
        Macro* defining = nullptr;
        std::string macroName;
        for (int number = 1; std::getline(in, text); ++number) {
            RecipeLine line{name + ":" + std::to_string(number), SplitRecipeWords(text)};
            if (line.words.empty())
                continue;
            if (line.words[0] == "macro") {
                if (defining || line.words.size() != 2)
                    return Fail(line.where, "macro takes one name and does not nest");
                macroName = line.words[1];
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
            return Fail(name, "macro " + macroName + " has no end");
        --depth;
        return true;
    }
};

} // namespace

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
