/*
 * Reads the text of a scenario description, one statement a line, into a ScenarioDescription and
 * stops at the first error. ParseScenarioFile loads the file and hands its text to
 * ParseScenarioText, which clears both results and runs a Parser over it. Run splits each line
 * into tokens, and Statement chooses by the first word and stores the values, often with their
 * line number so that later errors can point to it. The small readers record an error and return
 * false, so calls chain with && and ||. Labels are resolved after the last line, since a vehicle
 * may be written after its riders.
 */
#include "ScenarioText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The quoted mark outlives the quotes themselves, so that a name can insist on them and a number
// can refuse them: "12" in quotes is not a number.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts; a # outside quotes starts a comment. False for a
// quote that is not closed.
bool SplitLine(const std::string& line, std::vector<Token>& tokens)
{
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A carriage return counts as a blank, so files with Windows line ends read the same as
        // others.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token token;
            token.quoted = true;
            ++i;
            // There is no escape character: a quoted text runs to the next quote and cannot hold
            // one. An empty pair of quotes still gives a token, which is how an empty briefing
            // line is written.
            while (i < line.size() && line[i] != '"')
                token.text += line[i++];
            if (i >= line.size())
                return false;
            ++i;
            tokens.push_back(token);
        } else {
            Token token;
            // A quote in the middle of a word does not end it, but a # does: road#x gives the word
            // road and a comment.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                token.text += line[i++];
            tokens.push_back(token);
        }
    }
    return true;
}

// The position in the list is the value that gets stored, so the order of the word lists below is
// part of the data. The match is exact, including upper and lower case; -1 means not found.
int32_t WordIndex(const std::string& word, const std::vector<std::string>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word)
            return static_cast<int32_t>(i);
    return -1;
}

// In the order of the game's weather codes, named as the conditions panel names them, so that a
// battle's text says the weather the player will see.
const std::vector<std::string> kWeathers = {"clear", "overcast", "rain", "fogandrain",
                                            "fog",   "thickfog", "snow", "blizzard"};
// The error text in Number spells this limit out, so the two must change together.
constexpr float kLargestNumber = 100000.0f;
// The briefing screen wraps only at 70 characters, but its text pane stands right of the page
// column, and past this many characters of the fixed-pitch face a line runs under the page buttons.
constexpr size_t kBriefingSourceLineLength = 58;
// Stored by position, like the weathers, so a new word in the middle would renumber those after
// it.
const std::vector<std::string> kGrounds = {"verydry", "dry",       "damp", "wet",     "mud",
                                           "deepmud", "lightsnow", "snow", "deepsnow"};
const std::vector<std::string> kLights = {"dawn", "day", "dusk", "night"};
// Side 0 is allied and side 1 is axis for every statement that names a side through this list. The
// zone check and the camera placement of the map builder rely on the same numbers.
const std::vector<std::string> kSides = {"allied", "axis"};
// BuildScenarioMap switches on these positions to place the cameras, 0 for west up to 3 for south.
const std::vector<std::string> kEdges = {"west", "north", "east", "south"};
// The position picks the bridge's pair of terrain codes when the cells are laid.
const std::vector<std::string> kBridges = {"wooden", "stone", "heavy"};
const std::vector<std::string> kFortifications = {"roadblock", "trench",  "wire",     "targetpoint",
                                                  "mines",     "atmines", "minechain"};

// The areas a polygon may paint and the coarse code of each.
const std::map<std::string, int32_t> kAreaCodes = {
    {"soft", 4},   {"marsh", 19}, {"scattered", 20}, {"orchard", 20}, {"woods", 21},
    {"pines", 22}, {"wheat", 23}, {"brush", 24},     {"rough", 25},   {"lake", 37},
};

// Statement looks line words up here, so all these kinds share one grammar; a river alone takes a
// width before its points.
const std::map<std::string, ScenarioLine::Kind> kLineKinds = {
    {"river", ScenarioLine::kRiver}, {"stream", ScenarioLine::kStream}, {"paved", ScenarioLine::kPaved},
    {"road", ScenarioLine::kRoad},   {"track", ScenarioLine::kTrack},   {"hedge", ScenarioLine::kHedge},
    {"wall", ScenarioLine::kWall},   {"fence", ScenarioLine::kFence},
};

// Reads one text and is then used up: the line, the group and the ended state are not reset by
// Run. It writes straight into the caller's description and error, which must outlive it.
class Parser {
  public:
    Parser(const std::string& file, ScenarioDescription& out, ScenarioError& error) : out_(out), error_(error)
    {
        out_.file = file;
        error_.file = file;
    }

    bool Run(const std::string& text)
    {
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            line_ = number;
            // After the closing 'end' blank lines and comments may still follow. They go into a
            // list of their own, and a further statement is an error.
            if (ended_) {
                std::vector<Token> rest;
                if (SplitLine(line, rest) && !rest.empty())
                    return Fail("text after the closing 'end'");
                continue;
            }
            if (!SplitLine(line, tokens_))
                return Fail("a quoted text is not closed on its line");
            if (tokens_.empty())
                continue;
            if (!Statement())
                return false;
        }
        // A file that ends too early is named at its last line (the first, when it is empty).
        line_ = std::max(number, 1);
        // The closing 'end' is required so that a file cut off between two lines is noticed,
        // though every line in it is valid.
        if (!ended_)
            return Fail(group_ >= 0 ? "the file ends inside a group: it is truncated"
                                    : "the file ends before its closing 'end': it is truncated");
        if (out_.name.empty())
            return FailAt(1, "the scenario has no name");
        // A width of 0 means that no 'map' was read, since the statement accepts nothing below 10.
        if (out_.width == 0)
            return FailAt(1, "the scenario has no map");
        return ResolveCarriers();
    }

  private:
    // Returns false in every case, so that a caller can report and leave with a single return.
    bool Fail(const std::string& message) { return FailAt(line_, message); }
    bool FailAt(int line, const std::string& message)
    {
        error_.line = line;
        error_.message = message;
        return false;
    }

    // The count includes the statement word itself: Count(3) for 'map' means two values, and the
    // message says 2.
    bool Count(size_t n)
    {
        if (tokens_.size() != n)
            return Fail("'" + tokens_[0].text + "' takes " + std::to_string(n - 1) + " values");
        return true;
    }
    bool Number(size_t i, float& value)
    {
        if (i >= tokens_.size())
            return Fail("'" + tokens_[0].text + "' lacks a value");
        const std::string& t = tokens_[i].text;
        char* end = nullptr;
        value = std::strtof(t.c_str(), &end);
        // The whole token has to be used up, so 12m is refused, while 1e3 is a valid 1000. A value
        // too large for a float becomes infinite and is refused here as well.
        if (tokens_[i].quoted || t.empty() || end != t.c_str() + t.size() || !std::isfinite(value))
            return Fail("'" + t + "' is not a number");
        // Every length and place of a battle is metres within a few kilometres; a number past
        // this would only make the map's tracing count without end or overflow.
        if (std::fabs(value) > kLargestNumber)
            return Fail(t + " lies outside -100000 to 100000");
        return true;
    }
    // Both limits are inclusive, and 1.5 is refused because the point is left over.
    bool Integer(size_t i, int32_t& value, int32_t low, int32_t high)
    {
        if (i >= tokens_.size())
            return Fail("'" + tokens_[0].text + "' lacks a value");
        const std::string& t = tokens_[i].text;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (tokens_[i].quoted || t.empty() || end != t.c_str() + t.size())
            return Fail("'" + t + "' is not a whole number");
        // strtol returns its largest or smallest value on overflow, which lies outside the limits
        // used here, so a number with too many digits ends in this message.
        if (v < low || v > high)
            return Fail(t + " lies outside " + std::to_string(low) + " to " + std::to_string(high));
        value = static_cast<int32_t>(v);
        return true;
    }
    // Stores the word's position in the list; a failure names the words that would have been
    // accepted.
    bool Word(size_t i, const std::vector<std::string>& words, int32_t& value)
    {
        if (i >= tokens_.size())
            return Fail("'" + tokens_[0].text + "' lacks a value");
        value = WordIndex(tokens_[i].text, words);
        if (value < 0) {
            std::string list;
            for (const std::string& w : words)
                list += (list.empty() ? "" : ", ") + w;
            return Fail("'" + tokens_[i].text + "' is none of " + list);
        }
        return true;
    }
    // Reads coordinates from token number from up to the end of the line. The first size test
    // keeps the unsigned subtraction from wrapping round.
    bool Points(size_t from, size_t least, std::vector<ScenarioPoint>& points)
    {
        if (tokens_.size() < from || (tokens_.size() - from) % 2 != 0)
            return Fail("'" + tokens_[0].text + "' takes pairs of coordinates");
        for (size_t i = from; i < tokens_.size(); i += 2) {
            ScenarioPoint p;
            if (!Number(i, p.x) || !Number(i + 1, p.y))
                return false;
            points.push_back(p);
        }
        if (points.size() < least)
            return Fail("'" + tokens_[0].text + "' needs at least " + std::to_string(least) + " points");
        return true;
    }

    bool Statement()
    {
        const std::string& word = tokens_[0].text;
        // One word closes both: inside a group it ends the group, otherwise the whole description.
        // A group left open therefore takes the final 'end' for itself, and Run then reports the
        // file as truncated.
        if (word == "end") {
            if (!Count(1))
                return false;
            if (group_ >= 0)
                group_ = -1;
            else
                ended_ = true;
            return true;
        }
        // Comes before the group test, because units are allowed both inside and outside a group.
        if (word == "unit")
            return Unit();
        if (group_ >= 0)
            return Fail("a group holds only 'unit' lines and its 'end'");
        if (word == "name") {
            // The second Fail replaces the message Count has left, so a wrong count and missing
            // quotes read the same.
            if (!Count(2) || !tokens_[1].quoted)
                return Fail("'name' takes one quoted text");
            if (tokens_[1].text.empty() || tokens_[1].text.size() > 31)
                return Fail("a name has 1 to 31 characters");
            out_.name = tokens_[1].text;
            return true;
        }
        if (word == "date") {
            if (!Count(2) || !Integer(1, out_.date, 4101, 4512))
                return false;
            // The range alone would let impossible months through: 4213 lies between 4101 and 4512
            // but has month 13.
            if (out_.date % 100 < 1 || out_.date % 100 > 12)
                return Fail("a date is YYMM with a month from 01 to 12");
            return true;
        }
        if (word == "turns")
            return Count(2) && Integer(1, out_.turns, 1, 254);
        if (word == "weather")
            return Count(2) && Word(1, kWeathers, out_.weather);
        if (word == "ground")
            return Count(2) && Word(1, kGrounds, out_.ground);
        if (word == "light")
            return Count(2) && Word(1, kLights, out_.light);
        if (word == "attacker") {
            if (!Count(2))
                return false;
            // Handled before the list of sides, as 2 stands for no attacker and is not a side.
            if (tokens_[1].text == "none") {
                out_.attacker = 2;
                return true;
            }
            return Word(1, kSides, out_.attacker);
        }
        if (word == "seed") {
            // Read into a local first, because Integer fills an int32_t and the field holds 16
            // bits; the limits make the cast exact.
            int32_t seed = 0;
            if (!Count(2) || !Integer(1, seed, 0, 65535))
                return false;
            out_.seed = static_cast<uint16_t>(seed);
            return true;
        }
        if (word == "briefing") {
            int32_t which = 0;
            // This order differs from kSides: here 0 is axis, 1 is allied and 2 is general, so a
            // side number must not be used to index the briefings.
            if (!Count(3) || !Word(1, {"axis", "allied", "general"}, which))
                return false;
            if (!tokens_[2].quoted)
                return Fail("a briefing line is one quoted text");
            std::string& text = out_.briefing[which];
            // Each line stands as the briefing screen shows it: a carriage return ends it (the last
            // of a paragraph ends the paragraph) and an empty line is an empty line between two.
            if (tokens_[2].text.size() > kBriefingSourceLineLength)
                return Fail("a briefing line has at most " + std::to_string(kBriefingSourceLineLength) +
                            " characters, so that it stands clear of the page buttons");
            // Lines for the same reader add up in the order written: A and then B gives A, return,
            // B, return.
            text += tokens_[2].text + "\r";
            out_.hasBriefing[which] = true;
            return true;
        }
        if (word == "map") {
            // Counted in cells, not metres: with cells of 20 m the limits are 200 m and 10 km.
            if (!Count(3) || !Integer(1, out_.width, 10, 500) || !Integer(2, out_.height, 10, 500))
                return false;
            out_.mapLine = line_;
            return true;
        }
        if (word == "base") {
            // Also serves as the mark that a base was given: when the ground is too high or too
            // low, LayScenarioCells names this line if it is not 0.
            out_.baseLine = line_;
            return Count(2) && Number(1, out_.base);
        }
        if (word == "noise")
            return Count(3) && Number(1, out_.noiseAmplitude) && Number(2, out_.noiseScale);
        if (word == "hill" || word == "valley") {
            ScenarioHill hill;
            hill.line = line_;
            if (!Count(5) || !Number(1, hill.x) || !Number(2, hill.y) || !Number(3, hill.radius) ||
                !Number(4, hill.height))
                return false;
            // The radius is a divisor when the ground is laid, so zero must not get through.
            if (hill.radius <= 0.0f)
                return Fail("a hill's radius must be above 0");
            // Valleys are stored as hills with the sign turned, so 'valley' takes its depth as a
            // positive number and the map builder needs one loop for both.
            if (word == "valley")
                hill.height = -hill.height;
            out_.hills.push_back(hill);
            return true;
        }
        if (auto kind = kLineKinds.find(word); kind != kLineKinds.end()) {
            ScenarioLine line;
            line.line = line_;
            line.kind = kind->second;
            // The token where the points start: 1 for most lines, 2 for a river, whose width comes
            // first.
            size_t from = 1;
            if (line.kind == ScenarioLine::kRiver) {
                if (!Number(1, line.width))
                    return false;
                if (line.width < 10.0f)
                    return Fail("a river is at least 10 m wide");
                from = 2;
            }
            // A single point has no segment, and both the tracing and the distances of the map
            // builder work on pairs of points.
            if (!Points(from, 2, line.points))
                return false;
            out_.lines.push_back(line);
            return true;
        }
        if (auto area = kAreaCodes.find(word); area != kAreaCodes.end()) {
            ScenarioArea a;
            a.line = line_;
            a.code = area->second;
            // The polygon is closed by the inside test, so the first point need not be repeated.
            // Areas keep their order, as a later one paints over an earlier one.
            if (!Points(1, 3, a.points))
                return false;
            out_.areas.push_back(a);
            return true;
        }
        if (word == "bridge") {
            ScenarioBridge bridge;
            bridge.line = line_;
            // Whether a road and deep water meet at this point is not known yet, as either may be
            // written later; LayScenarioCells checks it.
            if (!Count(4) || !Number(1, bridge.x) || !Number(2, bridge.y) || !Word(3, kBridges, bridge.build))
                return false;
            out_.bridges.push_back(bridge);
            return true;
        }
        if (word == "building") {
            ScenarioBuilding b;
            b.line = line_;
            if (!Count(5) || !Word(1, ScenarioBuildingStyles(), b.style) || !Number(2, b.x) ||
                !Number(3, b.y) || !Integer(4, b.facing, 0, 359))
                return false;
            // Together with the limits this leaves eight facings, 0 to 315, which LayScenarioCells
            // splits into four square and four diamond turns.
            if (b.facing % 45 != 0)
                return Fail("a building faces a multiple of 45 degrees");
            out_.buildings.push_back(b);
            return true;
        }
        if (word == "zone") {
            ScenarioZone z;
            z.line = line_;
            // Any of the six codes is accepted for either side here; that 1 to 3 are allied and 4
            // to 6 axis is checked when the zones are laid.
            if (!Count(7) || !Word(1, kSides, z.side) || !Integer(2, z.code, 1, 6) || !Number(3, z.x1) ||
                !Number(4, z.y1) || !Number(5, z.x2) || !Number(6, z.y2))
                return false;
            out_.zones.push_back(z);
            return true;
        }
        if (word == "home" || word == "exit") {
            int32_t side = 0, edge = 0;
            if (!Count(3) || !Word(1, kSides, side) || !Word(2, kEdges, edge))
                return false;
            (word == "home" ? out_.home : out_.exitEdge)[side] = edge;
            return true;
        }
        if (word == "operation") {
            if (!Count(2) || !Integer(1, out_.operationBattles, 2, 20))
                return false;
            // A group's time is read as a battle or as a turn depending on whether an operation is
            // known, so an operation given after a group would change the meaning of what was
            // already read.
            if (!out_.groups.empty())
                return Fail("'operation' comes before the groups");
            out_.operationLine = line_;
            return true;
        }
        if (word == "axis" || word == "depth" || word == "window" || word == "supply" || word == "scoring" ||
            word == "daycycle") {
            // A battle count of 0 means there is no operation, as 'operation' itself accepts 2 or
            // more.
            if (out_.operationBattles == 0)
                return Fail("'" + word + "' belongs to an operation: give 'operation BATTLES' first");
            if (word == "axis") {
                out_.axisLine = line_;
                return Count(2) && Word(1, kEdges, out_.axisEdge);
            }
            // Fail returns false, so the || both reports a depth that is not above 0 and makes the
            // whole expression false.
            if (word == "depth")
                return Count(2) && Number(1, out_.depth) &&
                       (out_.depth > 0.0f || Fail("the depth is a distance above 0 m"));
            if (word == "window")
                return Count(2) && Integer(1, out_.windowCells, 0, 500);
            // The offset's upper limit uses the length read just before it, which && guarantees: a
            // cycle of 4 allows offsets 0 to 3.
            if (word == "daycycle")
                return Count(3) && Integer(1, out_.dayCycleLength, 1, 20) &&
                       Integer(2, out_.dayCycleOffset, 0, out_.dayCycleLength - 1);
            if (word == "supply") {
                int32_t side = 0;
                return Count(3) && Word(1, kSides, side) && Integer(2, out_.supply[side], 0, 5);
            }
            int32_t kind = 0;
            if (!Count(2) || !Word(1, {"front", "losses"}, kind))
                return false;
            // The stored value is not the word's position: front gives 0 and losses gives 2.
            out_.scoring = kind == 1 ? 2 : 0;
            return true;
        }
        if (word == "flag") {
            ScenarioFlag f;
            f.line = line_;
            if (!Count(4) || !Word(1, {"small", "large"}, f.sizeClass) || !Number(2, f.x) || !Number(3, f.y))
                return false;
            out_.flags.push_back(f);
            return true;
        }
        if (word == "group") {
            // group SIDE turn T chance C at X Y; in an operation: group SIDE battle B chance C at X Y
            ScenarioGroup g;
            g.line = line_;
            int32_t percent = 0;
            // The nine tokens are the word itself, the side, turn or battle and its number, chance
            // and its percentage, at and two coordinates.
            if (!Count(9) || !Word(1, kSides, g.side))
                return false;
            const char* when = out_.operationBattles > 0 ? "battle" : "turn";
            if (tokens_[2].text != when || tokens_[4].text != "chance" || tokens_[6].text != "at")
                return Fail(std::string("a group reads: group SIDE ") + when + " " +
                            (out_.operationBattles > 0 ? "B" : "T") + " chance PERCENT at X Y" +
                            (out_.operationBattles > 0 ? " (in an operation, after its 'operation' line)"
                                                       : " ('battle B' only in an operation)"));
            const int32_t last = out_.operationBattles > 0 ? out_.operationBattles : 254;
            // In an operation the number is a battle, from 2 up to the count given; otherwise it
            // is a turn from 1 to 254.
            if (!Integer(3, g.turn, out_.operationBattles > 0 ? 2 : 1, last) ||
                !Integer(5, percent, 1, 100) || !Number(7, g.x) || !Number(8, g.y))
                return false;
            g.chance = static_cast<float>(percent) / 100.0f;
            // Taken before the push, so it is the index the new group is about to get. Units read
            // from here to the group's 'end' carry it.
            group_ = static_cast<int32_t>(out_.groups.size());
            out_.groups.push_back(g);
            return true;
        }
        return Fail("'" + word + "' is not a statement of a scenario description");
    }

    // unit KIND TYPE [force F] [quality Q] [strength P] [formation C P N] [at X Y] [facing D] [zone Z]
    //      [label L] [aboard L] [exits]
    // (an aircraft takes neither a position nor a zone; infantry aboard the vehicle labelled L
    // starts riding it, where it stands, and takes neither either)
    bool Unit()
    {
        ScenarioUnit u;
        u.line = line_;
        // Is -1 outside a group, which the checks below read as a unit that is there from the
        // start.
        u.group = group_;
        if (tokens_.size() < 3)
            return Fail("a unit reads: unit infantry|vehicle|fort|aircraft TYPE and its settings");
        int32_t kind = 0;
        if (!Word(1, {"infantry", "vehicle", "fort", "aircraft"}, kind))
            return false;
        // The cast relies on the words above standing in the same order as the values of
        // ScenarioUnit::Kind.
        u.kind = static_cast<ScenarioUnit::Kind>(kind);
        // Fortifications are chosen by word and stored as the position in kFortifications; the
        // other kinds take a type number.
        if (u.kind == ScenarioUnit::kFortification) {
            if (!Word(2, kFortifications, u.type))
                return false;
        } else if (!Integer(2, u.type, 0, 100000)) {
            return false;
        }
        // Force 0 is a valid choice, so a separate flag is needed to tell it from a force that was
        // not given.
        bool hasForce = false;
        size_t i = 3;
        // Settings may come in any order, and each branch steps over its own word and values. A
        // setting given twice keeps the later value.
        while (i < tokens_.size()) {
            const std::string key = tokens_[i].text;
            if (key == "force") {
                if (!Integer(i + 1, u.force, 0, 49))
                    return false;
                hasForce = true;
                i += 2;
            } else if (key == "quality") {
                if (!Integer(i + 1, u.quality, 0, 8))
                    return false;
                i += 2;
            } else if (key == "strength") {
                if (!Integer(i + 1, u.strength, 10, 100))
                    return false;
                i += 2;
            } else if (key == "formation") {
                // Three numbers follow: the first goes up to 511, the other two up to 2047. With
                // the word itself that makes four tokens to step over.
                for (int k = 0; k < 3; ++k)
                    if (!Integer(i + 1 + k, u.formation[k], 0, k == 0 ? 511 : 2047))
                        return false;
                i += 4;
            } else if (key == "at") {
                if (!Number(i + 1, u.x) || !Number(i + 2, u.y))
                    return false;
                // Recorded apart from the coordinates, because (0, 0) is a possible position.
                u.placed = true;
                i += 3;
            } else if (key == "facing") {
                if (!Number(i + 1, u.facing))
                    return false;
                // 360 is refused, so each direction has one way to be written, with 0 for a full
                // turn.
                if (u.facing < 0.0f || u.facing >= 360.0f)
                    return Fail("a facing lies from 0 up to 360 degrees");
                i += 2;
            } else if (key == "zone") {
                if (!Integer(i + 1, u.zone, 1, 6))
                    return false;
                i += 2;
            } else if (key == "exits") {
                u.exits = true;
                ++i;
            } else if (key == "label" || key == "aboard") {
                // This branch reads its token directly and so has to test the range itself, which
                // Integer and Number do for the others. IsLabel refuses an empty word, so an empty
                // label or aboard means not given.
                if (i + 1 >= tokens_.size() || tokens_[i + 1].quoted || !IsLabel(tokens_[i + 1].text))
                    return Fail("'" + key + "' takes a label: a word of letters, digits, '-' and '_'");
                (key == "label" ? u.label : u.aboard) = tokens_[i + 1].text;
                i += 2;
            } else {
                return Fail("'" + key + "' is not a unit setting");
            }
        }
        if (!hasForce)
            return Fail("a unit needs its force");
        if (u.exits && u.kind != ScenarioUnit::kInfantry && u.kind != ScenarioUnit::kVehicle)
            return Fail("only infantry and vehicles leave the map for points: no 'exits'");
        // The checks wait until all settings are read, because their order on the line is free.
        if (u.kind == ScenarioUnit::kAircraft) {
            if (u.placed || u.zone != 0 || u.group >= 0)
                return Fail("an aircraft waits off the map: no position, zone or group");
        } else if (!u.aboard.empty()) {
            if (u.kind != ScenarioUnit::kInfantry)
                return Fail("only infantry rides aboard a vehicle");
            if (u.group >= 0)
                return Fail("a unit of a group boards its group's vehicles as it arrives: no 'aboard'");
            if (u.placed || u.zone != 0)
                return Fail("a unit aboard stands where its vehicle stands: no position or zone");
        } else if (!u.placed && u.zone == 0 && u.group < 0) {
            return Fail("a unit needs a position ('at X Y') or a zone");
        }
        if (!u.label.empty()) {
            // Labels must be unique, as ResolveCarriers takes the first match. Units inside groups
            // count as well, and an unlabelled unit skips the search.
            for (const ScenarioUnit& other : out_.units)
                if (other.label == u.label)
                    return Fail("the label '" + u.label + "' is already given on line " +
                                std::to_string(other.line));
        }
        // Units are only added at the end and keep their order, so an index into this list stays
        // valid; ResolveCarriers stores such indices.
        out_.units.push_back(u);
        return true;
    }

    static bool IsLabel(const std::string& word)
    {
        if (word.empty() || word.size() > 31)
            return false;
        return std::all_of(word.begin(), word.end(), [](char c) {
            // The cast matters: isalnum is undefined for the negative values a plain char can have
            // for letters outside ASCII.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        });
    }

    // Every 'aboard' names a vehicle on the map from the start that rides on nothing itself.
    bool ResolveCarriers()
    {
        for (ScenarioUnit& u : out_.units) {
            if (u.aboard.empty())
                continue;
            // The name searched for is not empty, so units without a label cannot match. A unit
            // that names its own label is found here and then refused, because a rider is infantry
            // and not a vehicle.
            const auto found = std::find_if(out_.units.begin(), out_.units.end(),
                                            [&u](const ScenarioUnit& c) { return c.label == u.aboard; });
            if (found == out_.units.end())
                return FailAt(u.line, "no unit is labelled '" + u.aboard + "'");
            if (found->kind != ScenarioUnit::kVehicle)
                return FailAt(u.line, "the unit labelled '" + u.aboard + "' is no vehicle to ride");
            if (found->group >= 0 || !found->aboard.empty())
                return FailAt(u.line,
                              "the vehicle labelled '" + u.aboard + "' is not on the map from the start");
            // An index, unlike a pointer, still holds when the description is copied or its list
            // moves in memory.
            u.carrier = static_cast<int32_t>(found - out_.units.begin());
        }
        return true;
    }

    ScenarioDescription& out_;
    ScenarioError& error_;
    std::vector<Token> tokens_;
    int line_ = 0;
    // Index of the group being read, or -1 when none is open.
    int32_t group_ = -1;
    bool ended_ = false;
};

} // namespace

// Gives the form file:line: message, as compilers print it, so that many editors can jump to the
// place.
std::string ScenarioError::Text() const
{
    return file + ":" + std::to_string(line) + ": " + message;
}

const std::vector<std::string>& ScenarioBuildingStyles()
{
    // Built at the first call and kept for the whole run, so the reference stays valid. The order
    // must match kBuildingCodes in the map builder, which is indexed by the same number.
    static const std::vector<std::string> styles = {"shed", "house", "stonehouse", "barn", "hall", "church"};
    return styles;
}

bool ParseScenarioText(const std::string& file, const std::string& text, ScenarioDescription& out,
                       ScenarioError& error)
{
    // Starts from defaults, so nothing of an earlier parse remains. After a failure the
    // description holds what was read up to the error and should not be used.
    out = ScenarioDescription{};
    error = ScenarioError{};
    // The constructor writes the file name into the error even when all goes well, so the return
    // value, not the error's contents, tells success from failure.
    Parser parser(file, out, error);
    return parser.Run(text);
}

bool ParseScenarioFile(const std::string& path, ScenarioDescription& out, ScenarioError& error)
{
    // Binary mode passes the bytes on unchanged; SplitLine deals with the carriage returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error.file = path;
        error.line = 0;
        error.message = "cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScenarioText(path, text.str(), out, error);
}
