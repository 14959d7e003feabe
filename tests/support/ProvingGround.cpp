/*
 * Makes test scenarios by editing shipped ones. A change file names a shipped source and lists
 * edits to its lines; they are applied in order to a list of lines, except that added lines and a
 * new name are held back until the text is put together. The result is written out as a source
 * file and handed to the scenario builder. Failure at any stage gives an empty string with the
 * reason in error.
 */
#include "support/ProvingGround.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "ScenarioBuild.h"
#include "ScenarioText.h"

namespace {

// A file that cannot be opened reads as empty, which callers take as missing.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only the line feed is removed. As the files are read in binary, a carriage return would stay on
// its line and count in whole-line matches.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& line, const std::string& word)
{
    return line.compare(0, word.size(), word) == 0;
}

} // namespace

std::string ProvingGroundSource(const std::string& name, std::string& error)
{
    const std::filesystem::path changes =
        std::filesystem::path(KESTRIN_GAME_DATA) / "proving" / (name + ".txt");
    const std::string changeText = ReadText(changes);
    if (changeText.empty()) {
        error = "no proving ground " + changes.string();
        return {};
    }
    std::vector<std::string> source;
    std::vector<std::string> added;
    std::string newName;
    // The line a "replace" names, waiting for its "with" lines.
    size_t replacing = std::string::npos;
    // Whether the replaced line has already been overwritten by its first "with".
    bool replaced = false;
    for (const std::string& line : Lines(changeText)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Loads the lines the edits work on, so it has to stand before any "replace" or "drop"; a
        // second "from" would discard the edits made so far.
        if (StartsWith(line, "from ")) {
            source =
                Lines(ReadText(std::filesystem::path(KESTRIN_SCENARIO_SOURCES) / (line.substr(5) + ".txt")));
            if (source.empty()) {
                error = name + ": no shipped source " + line.substr(5);
                return {};
            }
            continue;
        }
        // Matches the whole line exactly and gives the first one, so of several equal lines the
        // earliest is changed.
        const auto find = [&](const std::string& whole) -> size_t {
            for (size_t i = 0; i < source.size(); ++i)
                if (source[i] == whole)
                    return i;
            return std::string::npos;
        };
        if (StartsWith(line, "replace ") || StartsWith(line, "drop ")) {
            const bool drop = StartsWith(line, "drop ");
            const size_t at = find(line.substr(drop ? 5 : 8));
            if (at == std::string::npos) {
                error = name + ": the shipped source has no line \"" + line.substr(drop ? 5 : 8) + "\"";
                return {};
            }
            if (drop) {
                source.erase(source.begin() + static_cast<std::ptrdiff_t>(at));
                // Erasing shifts the lines after it, so a remembered index could now point at the
                // wrong line; a "with" after a "drop" is refused.
                replacing = std::string::npos;
            } else {
                replacing = at;
                replaced = false;
            }
        } else if (StartsWith(line, "with ")) {
            if (replacing == std::string::npos) {
                error = name + ": \"with\" follows no \"replace\"";
                return {};
            }
            if (!replaced) {
                source[replacing] = line.substr(5);
                replaced = true;
            } else {
                source.insert(source.begin() + static_cast<std::ptrdiff_t>(++replacing), line.substr(5));
            }
        } else if (StartsWith(line, "add ")) {
            // Held back rather than inserted, so added lines keep their order and land before the
            // closing "end" wherever the change file puts them.
            added.push_back(line.substr(4));
        } else if (StartsWith(line, "name ")) {
            newName = line.substr(5);
        } else {
            error = name + ": a change it cannot read: " + line;
            return {};
        }
    }
    // The battle's own "end" is its last: a group of arriving units closes with an "end" of its own,
    // and a line added before that one would join the group.
    size_t last = source.size();
    // Without an "end" this stays at the size, which the loop below never reaches, so ended
    // remains false and the error is reported.
    for (size_t i = 0; i < source.size(); ++i)
        if (source[i] == "end")
            last = i;
    std::string text;
    bool ended = false;
    for (size_t i = 0; i < source.size(); ++i) {
        const std::string& line = source[i];
        if (i == last) {
            for (const std::string& a : added)
                text += a + "\n";
            ended = true;
        }
        if (StartsWith(line, "name ") && !newName.empty())
            text += "name " + newName + "\n";
        else
            text += line + "\n";
    }
    if (!ended) {
        error = name + ": the shipped source has no \"end\"";
        return {};
    }
    return text;
}

// Leaves the edited source in the program folder and the built scenario in its Scenarios folder,
// and returns the path of the latter.
std::string MakeProvingGround(const std::filesystem::path& programFolder, const std::string& name,
                              std::string& error)
{
    const std::string text = ProvingGroundSource(name, error);
    if (text.empty())
        return {};
    const std::filesystem::path scenarios = programFolder / "Scenarios";
    // Makes the program folder as well if it is not there, which the source written next relies
    // on.
    std::filesystem::create_directories(scenarios);
    const std::filesystem::path source = programFolder / (name + ".txt");
    {
        // The inner block closes the stream, so the text is written out before MakeScenario is
        // given its path.
        std::ofstream out(source, std::ios::binary);
        out << text;
    }
    const std::filesystem::path made = scenarios / (name + ".qve");
    ScenarioError scenarioError;
    if (!MakeScenario(source.string(), made.string(), "", scenarioError)) {
        error = name + ": " + scenarioError.Text();
        return {};
    }
    return made.string();
}
