#include "tools/gamedata/GameDataSchema.h"
#include "tools/gamedata/TextFiles.h"

#include <algorithm>
#include <sstream>

namespace {

bool ParseInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    size_t used = 0;
    try {
        out = std::stoi(s, &used, 0);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

bool ParseType(const std::string& s, FieldType& type, int& size)
{
    struct Entry {
        const char* name;
        FieldType type;
        int size;
    };
    static const Entry kTypes[] = {{"u8", FieldType::U8, 1},   {"i8", FieldType::I8, 1},
                                   {"u16", FieldType::U16, 2}, {"i16", FieldType::I16, 2},
                                   {"u32", FieldType::U32, 4}, {"i32", FieldType::I32, 4},
                                   {"f32", FieldType::F32, 4}};
    for (const Entry& e : kTypes)
        if (s == e.name) {
            type = e.type;
            size = e.size;
            return true;
        }
    if (s.rfind("text", 0) == 0 && ParseInt(s.substr(4), size) && size > 1 && size <= 255) {
        type = FieldType::Text;
        return true;
    }
    return false;
}

// "name", "name[count]" or "name[count/stride]".
bool ParseName(const std::string& s, FieldDef& f)
{
    const size_t open = s.find('[');
    if (open == std::string::npos) {
        f.name = s;
        return !s.empty();
    }
    if (s.back() != ']' || open == 0)
        return false;
    f.name = s.substr(0, open);
    const std::string inner = s.substr(open + 1, s.size() - open - 2);
    const size_t slash = inner.find('/');
    f.isArray = true;
    f.stride = f.size;
    if (slash == std::string::npos)
        return ParseInt(inner, f.count) && f.count >= 1;
    return ParseInt(inner.substr(0, slash), f.count) && f.count >= 1 &&
           ParseInt(inner.substr(slash + 1), f.stride) && f.stride >= f.size;
}

// Field names become C++ member names.
bool IsReservedWord(const std::string& name)
{
    static const char* kWords[] = {"auto",    "bool",   "break",    "case",   "char",   "class",   "const",
                                   "default", "delete", "do",       "double", "else",   "enum",    "float",
                                   "for",     "if",     "int",      "long",   "new",    "private", "public",
                                   "return",  "short",  "signed",   "sizeof", "static", "struct",  "switch",
                                   "this",    "union",  "unsigned", "void",   "while"};
    for (const char* w : kWords)
        if (name == w)
            return true;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return true;
    return name.empty() || (name[0] >= '0' && name[0] <= '9');
}

std::vector<std::string> SplitBar(const std::string& s)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, '|'))
        parts.push_back(gamedata::Trim(part));
    return parts;
}

bool CheckTable(const TableDef& t, std::string& error)
{
    std::vector<int> owner(t.recordSize, -1);
    for (size_t i = 0; i < t.fields.size(); ++i) {
        const FieldDef& f = t.fields[i];
        if (f.offset < 0 || f.End() > t.recordSize) {
            error = t.global + "." + f.name + " leaves the " + std::to_string(t.recordSize) + "-byte record";
            return false;
        }
        const int align = f.type == FieldType::Text ? 1 : f.size;
        if (f.offset % align != 0 || (f.isArray && f.stride % align != 0)) {
            error = t.global + "." + f.name + " is not aligned for its type";
            return false;
        }
        for (int e = 0; e < f.count; ++e)
            for (int b = 0; b < f.size; ++b) {
                int& o = owner[f.offset + e * f.stride + b];
                if (o >= 0) {
                    error = t.global + "." + f.name + " overlaps " + t.fields[o].name;
                    return false;
                }
                o = static_cast<int>(i);
            }
    }
    return true;
}

} // namespace

const FieldDef* TableDef::FindField(const std::string& name) const
{
    for (const FieldDef& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const TableDef* GameDataSchema::FindTable(const std::string& global) const
{
    for (const TableDef& t : tables)
        if (t.global == global)
            return &t;
    return nullptr;
}

const char* FieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::U8:
        return "uint8_t";
    case FieldType::I8:
        return "int8_t";
    case FieldType::U16:
        return "uint16_t";
    case FieldType::I16:
        return "int16_t";
    case FieldType::U32:
        return "uint32_t";
    case FieldType::I32:
        return "int32_t";
    case FieldType::F32:
        return "float";
    case FieldType::Text:
        return "char";
    }
    return "uint8_t";
}

bool ParseGameDataSchema(const std::string& text, GameDataSchema& schema, std::string& error)
{
    schema.tables.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "schema line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string trimmed = gamedata::Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        std::vector<std::string> parts = SplitBar(trimmed);
        std::istringstream words(parts[0]);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w[0] == "table") {
            TableDef t;
            if (w.size() < 7 || !ParseInt(w[1], t.chunk) || !ParseInt(w[5], t.recordSize) ||
                t.recordSize <= 0)
                return fail("table needs: table <chunk> <source> <global> <Record> <bytes> rows=<n>");
            t.source = w[2];
            t.global = w[3];
            t.record = w[4];
            for (size_t i = 6; i < w.size(); ++i) {
                if (w[i].rfind("rows=", 0) == 0 && ParseInt(w[i].substr(5), t.minRows) && t.minRows >= 1)
                    continue;
                if (w[i].rfind("none=", 0) == 0 && ParseInt(w[i].substr(5), t.noneRow) && t.noneRow >= 0)
                    continue;
                return fail("unknown table option " + w[i]);
            }
            if (t.chunk != static_cast<int>(schema.tables.size()) + 1)
                return fail("tables must come in chunk order");
            if (t.noneRow >= t.minRows)
                return fail("the none row must lie below the minimum row count");
            schema.tables.push_back(t);
            continue;
        }
        if (schema.tables.empty())
            return fail("field before any table");
        FieldDef f;
        if (w.size() != 4 || !ParseInt(w[0], f.offset))
            return fail("field needs: <offset> <type> <name> <default>");
        if (!ParseType(w[1], f.type, f.size))
            return fail("unknown type " + w[1]);
        if (!ParseName(w[2], f) || IsReservedWord(f.name))
            return fail("bad field name " + w[2]);
        if (f.type == FieldType::Text && f.isArray)
            return fail("text fields cannot be arrays");
        f.defaultValue = w[3];
        if (f.defaultValue == "\"\"")
            f.defaultValue.clear();
        if (parts.size() > 1)
            f.meaning = parts[1];
        if (parts.size() > 2)
            f.readBy = parts[2];
        if (parts.size() > 3)
            f.decision = parts[3];
        TableDef& t = schema.tables.back();
        if (t.FindField(f.name))
            return fail("field " + f.name + " appears twice");
        t.fields.push_back(f);
    }
    if (schema.tables.size() != 14) {
        error = "the schema must describe fourteen tables";
        return false;
    }
    for (TableDef& t : schema.tables) {
        std::sort(t.fields.begin(), t.fields.end(),
                  [](const FieldDef& a, const FieldDef& b) { return a.offset < b.offset; });
        if (!CheckTable(t, error))
            return false;
    }
    return true;
}
