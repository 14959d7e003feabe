/*
 * Turns the text of the fixed-number list into entries and tests a loaded set of game data against
 * them. ParseFixedNumbers cuts a line into table, rows, tests, role and words, leaves the rows to
 * ParseRows and the conditions to ParseTest, and stops at the first bad line. CheckFixedNumbers
 * takes those entries, looks up the named rows and fields, and collects failures as messages while
 * carrying on. It relies on what parsing guarantees, such as a single value for an ordering test.
 */
#include "tools/gamedata/FixedNumbers.h"
#include "tools/gamedata/TextFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Rows a single entry may name; a range wider than any table is a typing slip.
constexpr int kMaxRowsPerEntry = 4096;
// Bounds both signs in ParseInt, so narrowing to int loses nothing and the difference of two rows
// in a range cannot overflow. Elements and text ids pass through the same limit.
constexpr int kMaxRow = 9999999;

// "string" has no entry here, so its global comes back empty and ParseFixedNumbers has to tell it
// apart from an unknown name.
const std::map<std::string, std::string>& ShortNames()
{
    static const std::map<std::string, std::string> names = {
        {"family", "gVehicleNameTable"},  {"force", "gForceTable"},           {"order", "gOrderTypeTable"},
        {"vehicle", "gVehicleTypeTable"}, {"infantry", "gInfantryTypeTable"}, {"weapon", "gWeaponTable"},
        {"smallarm", "gSmallArmTable"},   {"part", "gVehiclePartTable"},      {"draw", "gInfantryDrawTable"},
        {"fort", "gFortTypeTable"},       {"aircraft", "gAircraftTypeTable"}, {"period", "gUnitPeriodTable"},
        {"round", "gRoundTable"},         {"group", "gWeaponGroupTable"},
    };
    return names;
}

// The whole text must be one decimal number, so "12x" is refused; v changes only on success.
bool ParseInt(const std::string& s, int& v)
{
    if (s.empty())
        return false;
    // strtol reports an out-of-range number through errno but never resets it, so an older error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < -kMaxRow || n > kMaxRow)
        return false;
    v = static_cast<int>(n);
    return true;
}

// Unlike ParseInt this writes v even when it fails, so the result must be looked at first. The
// finite check refuses "inf" and "nan", which strtod accepts.
bool ParseNumber(const std::string& s, double& v)
{
    if (s.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(v);
}

// Appends in the order written and keeps duplicates; after a failure rows may already hold the
// earlier parts.
bool ParseRows(const std::string& text, std::vector<int>& rows)
{
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        // Searching from the second character leaves a leading minus to ParseInt, so "-5" is
        // refused as a negative row and not taken for a range without a start.
        const size_t dash = part.find('-', 1);
        int a = 0;
        int b = 0;
        if (dash == std::string::npos) {
            if (!ParseInt(part, a) || a < 0)
                return false;
            b = a;
        } else if (!ParseInt(part.substr(0, dash), a) || !ParseInt(part.substr(dash + 1), b) || a < 0 ||
                   b < a) {
            return false;
        }
        // Counted before adding, and over the whole list: with rows still empty, 1-4096 gives 4095
        // and passes, 0-4096 gives 4096 and fails.
        if (b - a + rows.size() >= kMaxRowsPerEntry)
            return false;
        for (int r = a; r <= b; ++r)
            rows.push_back(r);
    }
    return !rows.empty();
}

bool ParseTest(const std::string& text, FixedNumberTest& test)
{
    // The first operator found wins, so the two-character ones come first: with "=" ahead of them,
    // "men>=3" would split into field "men>" and value 3.
    static const char* kOps[] = {"!=", ">=", "<=", "=", ">", "<", "&"};
    size_t at = std::string::npos;
    for (const char* op : kOps) {
        const size_t p = text.find(op);
        if (p != std::string::npos && p > 0) {
            at = p;
            test.op = op;
            break;
        }
    }
    if (at == std::string::npos)
        return false;
    std::string field = text.substr(0, at);
    const std::string value = text.substr(at + test.op.size());
    const size_t bracket = field.find('[');
    // For "armour[3]=50" the field is "armour[3]", 9 characters with the bracket at 6, so 9 - 6 -
    // 2 = 1 character is read as the element and the name is cut to "armour".
    if (bracket != std::string::npos) {
        if (field.back() != ']' ||
            !ParseInt(field.substr(bracket + 1, field.size() - bracket - 2), test.element) ||
            test.element < 0)
            return false;
        field = field.substr(0, bracket);
    }
    test.field = field;
    std::stringstream alternatives(value);
    std::string one;
    while (std::getline(alternatives, one, '/')) {
        double v = 0;
        if (!ParseNumber(one, v))
            return false;
        test.values.push_back(v);
    }
    // Alternatives belong to "=" alone; the other operators need exactly one value because Holds
    // reads just the first.
    return !test.values.empty() && (test.op == "=" || test.values.size() == 1);
}

std::string NumberText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Expects a test that ParseTest accepted: values is not empty and the operator is a known one, so
// the last line can stand for "<".
bool Holds(const FixedNumberTest& t, double v)
{
    if (t.op == "=") {
        for (double want : t.values)
            if (v == want)
                return true;
        return false;
    }
    const double want = t.values[0];
    if (t.op == "&") {
        // Every bit of the mask must be set: with mask 6, a value of 7 passes, but 5 leaves 4 and
        // fails.
        const auto mask = static_cast<int64_t>(want);
        return (static_cast<int64_t>(v) & mask) == mask;
    }
    if (t.op == "!=")
        return v != want;
    if (t.op == ">=")
        return v >= want;
    if (t.op == "<=")
        return v <= want;
    if (t.op == ">")
        return v > want;
    return v < want;
}

// Worded to follow "the rules need": "=" with 1 and 2 gives "1 or 2", ">=" with 3 gives ">= 3".
std::string Wanted(const FixedNumberTest& t)
{
    if (t.op == "&")
        return "bits " + NumberText(t.values[0]) + " set";
    std::string s = t.op == "=" ? "" : t.op + " ";
    for (size_t i = 0; i < t.values.size(); ++i)
        s += (i ? " or " : "") + NumberText(t.values[i]);
    return s;
}

} // namespace

std::string FixedNumberTableGlobal(const std::string& shortName)
{
    const auto it = ShortNames().find(shortName);
    return it == ShortNames().end() ? std::string() : it->second;
}

// error is written only on failure, and entries then still holds those read before the bad line.
bool ParseFixedNumbers(const std::string& text, const GameDataSchema* schema,
                       std::vector<FixedNumberEntry>& entries, std::string& error)
{
    entries.clear();
    std::stringstream lines(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        const std::string trimmed = gamedata::Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = "fixed-numbers.txt line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        const size_t bar = trimmed.find('|');
        if (bar == std::string::npos)
            return fail("an entry needs \"| role | the rule's words\"");
        // The second bar is optional and ends the role; further bars stay part of the words.
        const size_t bar2 = trimmed.find('|', bar + 1);
        FixedNumberEntry e;
        e.line = lineNo;
        e.role = gamedata::Trim(
            trimmed.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1));
        e.words = bar2 == std::string::npos ? std::string() : gamedata::Trim(trimmed.substr(bar2 + 1));
        if (e.role.empty())
            return fail("the entry gives no role");
        std::stringstream head(trimmed.substr(0, bar));
        std::string rows;
        if (!(head >> e.table >> rows))
            return fail("an entry starts with a table and its rows");
        const bool isString = e.table == "string";
        const std::string global = FixedNumberTableGlobal(e.table);
        if (!isString && global.empty())
            return fail("unknown table \"" + e.table + "\"");
        if (!ParseRows(rows, e.rows))
            return fail("bad rows \"" + rows + "\"");
        std::string word;
        // Words split at blanks, so a test is written without spaces: "men = 3" arrives as "men",
        // which has no operator and fails. A string entry takes no tests.
        while (head >> word) {
            FixedNumberTest t;
            if (isString || !ParseTest(word, t))
                return fail("bad test \"" + word + "\"");
            // Without a schema, unknown fields and elements past the end get through here and are
            // reported by CheckFixedNumbers.
            if (schema) {
                const TableDef* def = schema->FindTable(global);
                const FieldDef* f = def ? def->FindField(t.field) : nullptr;
                if (!f || f->type == FieldType::Text)
                    return fail("no numeric field \"" + t.field + "\" in " + global);
                if (t.element >= f->count)
                    return fail("field \"" + t.field + "\" has no element " + std::to_string(t.element));
            }
            e.tests.push_back(std::move(t));
        }
        entries.push_back(std::move(e));
    }
    return true;
}

// Adds to errors without clearing it; the result tells only whether this call added a message.
bool CheckFixedNumbers(const GameDataSet& set, const std::vector<FixedNumberEntry>& entries,
                       const std::set<int>* stringIds, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    for (const FixedNumberEntry& e : entries) {
        const std::string where = "fixed-numbers.txt line " + std::to_string(e.line) + ": ";
        if (e.table == "string") {
            if (!stringIds)
                continue;
            for (int id : e.rows)
                if (!stringIds->count(id))
                    errors.push_back(where + "string " + std::to_string(id) + " is missing (" + e.role + ")");
            continue;
        }
        const TableData* t = set.Find(FixedNumberTableGlobal(e.table));
        if (!t) {
            errors.push_back(where + "no table " + e.table);
            continue;
        }
        for (int row : e.rows) {
            std::string name = std::string(t->def->global) + " row " + std::to_string(row);
            if (!t->Label(row).empty())
                name += " (" + t->Label(row) + ")";
            // One message stands for a missing row, and its tests are skipped because there are no
            // values to hold against them.
            if (!t->Listed(row)) {
                errors.push_back(where + name + " is missing: the rules read it as " + e.role);
                continue;
            }
            for (const FixedNumberTest& test : e.tests) {
                const FieldDef* f = t->def->FindField(test.field);
                if (!f || f->type == FieldType::Text || test.element >= f->count) {
                    errors.push_back(where + "no numeric field " + test.field + " in " + t->def->global);
                    continue;
                }
                const double v = t->Number(row, *f, test.element);
                if (!Holds(test, v)) {
                    std::string field = test.field;
                    if (f->count > 1)
                        field += "[" + std::to_string(test.element) + "]";
                    errors.push_back(where + name + " has " + field + " = " + NumberText(v) +
                                     ", the rules need " + Wanted(test) + ": " + e.role);
                }
            }
        }
    }
    return errors.size() == before;
}

// Lines are not trimmed, so "#" marks a comment only in the first column. A line without a tab, or
// without a number before it, is passed over silently.
std::set<int> ReadStringIds(const std::string& text)
{
    std::set<int> ids;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        int id = 0;
        if (tab != std::string::npos && ParseInt(line.substr(0, tab), id))
            ids.insert(id);
    }
    return ids;
}
