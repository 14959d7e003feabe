#include "tools/gamedata/GameDataSource.h"
#include "tools/gamedata/TextFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace {

constexpr int kMaxRowId = 65535;

// Splits one CSV line; a quoted cell may hold commas and doubled quotes.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& cells)
{
    cells.clear();
    std::string cell;
    bool quoted = false;
    bool wasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            if (!gamedata::Trim(cell).empty())
                return false;
            cell.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            cells.push_back(wasQuoted ? cell : gamedata::Trim(cell));
            cell.clear();
            wasQuoted = false;
        } else {
            cell += c;
        }
    }
    if (quoted)
        return false;
    cells.push_back(wasQuoted ? cell : gamedata::Trim(cell));
    return true;
}

bool ParseLong(const std::string& s, long long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 0);
    return errno == 0 && end && *end == '\0';
}

bool ParseFloat(const std::string& s, float& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

void PutLittle(uint8_t* p, uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLittle(const uint8_t* p, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

bool EncodeValue(const FieldDef& f, const std::string& text, uint8_t* p, std::string& why)
{
    if (f.type == FieldType::Text) {
        if (static_cast<int>(text.size()) >= f.size) {
            why = "text longer than " + std::to_string(f.size - 1) + " characters";
            return false;
        }
        for (unsigned char c : text)
            if (c < 32 || c > 126) {
                why = "text must be plain printable characters";
                return false;
            }
        std::memset(p, 0, f.size);
        std::memcpy(p, text.data(), text.size());
        return true;
    }
    if (f.type == FieldType::F32) {
        float v = 0;
        if (!ParseFloat(text, v)) {
            why = "not a number: '" + text + "'";
            return false;
        }
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutLittle(p, bits, 4);
        return true;
    }
    long long v = 0;
    if (!ParseLong(text, v)) {
        why = "not a whole number: '" + text + "'";
        return false;
    }
    long long lo = 0, hi = 0;
    switch (f.type) {
    case FieldType::U8:
        lo = 0, hi = 255;
        break;
    case FieldType::I8:
        lo = -128, hi = 127;
        break;
    case FieldType::U16:
        lo = 0, hi = 65535;
        break;
    case FieldType::I16:
        lo = -32768, hi = 32767;
        break;
    case FieldType::U32:
        lo = 0, hi = 4294967295LL;
        break;
    case FieldType::I32:
        lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        break;
    default:
        break;
    }
    if (v < lo || v > hi) {
        why = text + " is out of range for " + FieldTypeName(f.type);
        return false;
    }
    PutLittle(p, static_cast<uint32_t>(v), f.size);
    return true;
}

std::vector<std::string> SplitSpaces(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Long tables repeat values: "value*count" in an array cell stands for count copies of value. The
// count is bounded by the array, so a bad cell cannot ask for a huge list.
bool ExpandRuns(std::vector<std::string>& values, int limit)
{
    std::vector<std::string> out;
    for (const std::string& v : values) {
        const size_t star = v.find('*');
        if (star == std::string::npos) {
            out.push_back(v);
            continue;
        }
        const std::string countText = v.substr(star + 1);
        if (star == 0 || countText.empty() || countText.size() > 4 ||
            countText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const int count = std::stoi(countText);
        if (count < 1 || count > limit || static_cast<int>(out.size()) + count > limit)
            return false;
        out.insert(out.end(), static_cast<size_t>(count), v.substr(0, star));
    }
    values = std::move(out);
    return true;
}

// Writes one field of one row from its cell (or the default when the cell is empty).
bool FillField(const FieldDef& f, const std::string* cell, uint8_t* record, std::string& why)
{
    if (f.type == FieldType::Text)
        return EncodeValue(f, cell ? *cell : f.defaultValue, record + f.offset, why);
    std::vector<std::string> values;
    if (cell && !cell->empty())
        values = f.isArray ? SplitSpaces(*cell) : std::vector<std::string>{*cell};
    if (f.isArray && !ExpandRuns(values, f.count)) {
        why = f.name + " has a bad run (value*count, count 1 to " + std::to_string(f.count) + ")";
        return false;
    }
    if (static_cast<int>(values.size()) > f.count) {
        why = f.name + " holds more than " + std::to_string(f.count) + " values";
        return false;
    }
    for (int e = 0; e < f.count; ++e) {
        const std::string& v = e < static_cast<int>(values.size()) ? values[e] : f.defaultValue;
        if (!EncodeValue(f, v, record + f.offset + e * f.stride, why)) {
            why = f.name + ": " + why;
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseSourceCsv(const std::string& text, SourceTable& table, std::string& error)
{
    table = SourceTable{};
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool haveHeader = false;
    std::set<int> seen;
    std::vector<std::string> cells;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string trimmed = gamedata::Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        if (!SplitCsvLine(line, cells)) {
            error = "line " + std::to_string(lineNumber) + ": unbalanced quotes";
            return false;
        }
        if (!haveHeader) {
            if (cells.empty() || cells[0] != "id") {
                error = "line " + std::to_string(lineNumber) + ": the first column must be id";
                return false;
            }
            table.columns.assign(cells.begin() + 1, cells.end());
            haveHeader = true;
            continue;
        }
        long long id = 0;
        if (!ParseLong(cells[0], id) || id < 0 || id > kMaxRowId) {
            error = "line " + std::to_string(lineNumber) + ": bad row id '" + cells[0] + "'";
            return false;
        }
        if (cells.size() > table.columns.size() + 1) {
            error = "line " + std::to_string(lineNumber) + ": more cells than columns";
            return false;
        }
        if (!seen.insert(static_cast<int>(id)).second) {
            error = "line " + std::to_string(lineNumber) + ": row " + cells[0] + " appears twice";
            return false;
        }
        SourceRow row;
        row.id = static_cast<int>(id);
        row.line = lineNumber;
        row.cells.assign(cells.begin() + 1, cells.end());
        row.cells.resize(table.columns.size());
        table.rows.push_back(std::move(row));
    }
    if (!haveHeader) {
        error = "no header line";
        return false;
    }
    return true;
}

double TableData::Number(int row, const FieldDef& f, int element) const
{
    if (row < 0 || row >= rowCount || element < 0 || element >= f.count || f.type == FieldType::Text)
        return 0;
    const uint8_t* p =
        bytes.data() + static_cast<size_t>(row) * def->recordSize + f.offset + element * f.stride;
    const uint32_t v = GetLittle(p, f.size);
    switch (f.type) {
    case FieldType::U8:
        return static_cast<uint8_t>(v);
    case FieldType::I8:
        return static_cast<int8_t>(v);
    case FieldType::U16:
        return static_cast<uint16_t>(v);
    case FieldType::I16:
        return static_cast<int16_t>(v);
    case FieldType::U32:
        return v;
    case FieldType::I32:
        return static_cast<int32_t>(v);
    case FieldType::F32: {
        float x;
        std::memcpy(&x, &v, 4);
        return x;
    }
    default:
        return 0;
    }
}

double TableData::Number(int row, const std::string& field, int element) const
{
    const FieldDef* f = def->FindField(field);
    return f ? Number(row, *f, element) : 0;
}

std::string TableData::Text(int row, const std::string& field) const
{
    const FieldDef* f = def->FindField(field);
    if (!f || f->type != FieldType::Text || row < 0 || row >= rowCount)
        return {};
    const char* p =
        reinterpret_cast<const char*>(bytes.data()) + static_cast<size_t>(row) * def->recordSize + f->offset;
    return std::string(p, strnlen(p, f->size));
}

bool BuildTableData(const TableDef& def, const SourceTable& source, TableData& data, std::string& error)
{
    std::vector<int> column(def.fields.size(), -1);
    int labelColumn = -1;
    for (size_t c = 0; c < source.columns.size(); ++c) {
        if (source.columns[c] == "label" && labelColumn < 0) {
            labelColumn = static_cast<int>(c);
            continue;
        }
        const FieldDef* f = def.FindField(source.columns[c]);
        if (!f) {
            error = def.source + ": no field named '" + source.columns[c] + "'";
            return false;
        }
        const size_t index = static_cast<size_t>(f - def.fields.data());
        if (column[index] >= 0) {
            error = def.source + ": column '" + source.columns[c] + "' appears twice";
            return false;
        }
        column[index] = static_cast<int>(c);
    }
    int rows = def.minRows;
    for (const SourceRow& r : source.rows)
        rows = std::max(rows, r.id + 1);
    data = TableData{};
    data.def = &def;
    data.rowCount = rows;
    data.bytes.assign(static_cast<size_t>(rows) * def.recordSize, 0);
    data.listed.assign(rows, false);
    data.labels.assign(rows, std::string());
    data.hasColumn.assign(def.fields.size(), false);
    for (size_t i = 0; i < def.fields.size(); ++i)
        data.hasColumn[i] = column[i] >= 0;

    std::vector<uint8_t> defaults(def.recordSize, 0);
    std::string why;
    for (const FieldDef& f : def.fields)
        if (!FillField(f, nullptr, defaults.data(), why)) {
            error = def.source + ": default of " + why;
            return false;
        }
    for (int r = 0; r < rows; ++r)
        std::memcpy(data.bytes.data() + static_cast<size_t>(r) * def.recordSize, defaults.data(),
                    def.recordSize);
    data.defaults = defaults;

    for (const SourceRow& row : source.rows) {
        uint8_t* record = data.bytes.data() + static_cast<size_t>(row.id) * def.recordSize;
        data.listed[row.id] = true;
        if (labelColumn >= 0)
            data.labels[row.id] = row.cells[labelColumn];
        for (size_t i = 0; i < def.fields.size(); ++i) {
            const std::string* cell = column[i] >= 0 ? &row.cells[column[i]] : nullptr;
            if (cell && cell->empty() && def.fields[i].type != FieldType::Text)
                cell = nullptr;
            if (!FillField(def.fields[i], cell, record, why)) {
                error = def.source + " line " + std::to_string(row.line) + ": " + why;
                return false;
            }
        }
    }
    return true;
}

std::vector<DefaultField> FieldsAtTheirDefault(const TableData& table)
{
    std::vector<DefaultField> found;
    const TableDef& def = *table.def;
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef& f = def.fields[i];
        bool atDefault = true;
        for (int row = 0; row < table.rowCount && atDefault; ++row) {
            if (!table.listed[row])
                continue;
            const uint8_t* record = table.bytes.data() + static_cast<size_t>(row) * def.recordSize;
            for (int e = 0; e < f.count && atDefault; ++e) {
                const int at = f.offset + e * f.stride;
                atDefault =
                    std::memcmp(record + at, table.defaults.data() + at, static_cast<size_t>(f.size)) == 0;
            }
        }
        if (atDefault)
            found.push_back({&f, table.hasColumn[i]});
    }
    return found;
}

const TableData* GameDataSet::Find(const std::string& global) const
{
    for (const TableData& t : tables)
        if (t.def->global == global)
            return &t;
    return nullptr;
}

bool BuildGameDataSet(const std::string& schemaText, const std::vector<std::string>& sources,
                      GameDataSet& set, std::string& error)
{
    set = GameDataSet{};
    if (!ParseGameDataSchema(schemaText, set.schema, error))
        return false;
    if (sources.size() != set.schema.tables.size()) {
        error = "one source per table is needed";
        return false;
    }
    set.tables.resize(set.schema.tables.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const TableDef& def = set.schema.tables[i];
        SourceTable source;
        if (!ParseSourceCsv(sources[i], source, error)) {
            error = def.source + ": " + error;
            return false;
        }
        if (!BuildTableData(def, source, set.tables[i], error))
            return false;
    }
    return true;
}

bool LoadGameDataSet(const std::string& dataDir, GameDataSet& set, std::string& error)
{
    std::string schemaText;
    if (!gamedata::ReadTextFile(dataDir + "/schema.txt", schemaText)) {
        error = "cannot read " + dataDir + "/schema.txt";
        return false;
    }
    GameDataSchema schema;
    if (!ParseGameDataSchema(schemaText, schema, error))
        return false;
    std::vector<std::string> sources;
    for (const TableDef& def : schema.tables) {
        std::string text;
        if (!gamedata::ReadTextFile(dataDir + "/" + def.source, text)) {
            error = "cannot read " + dataDir + "/" + def.source;
            return false;
        }
        sources.push_back(std::move(text));
    }
    return BuildGameDataSet(schemaText, sources, set, error);
}

std::vector<uint8_t> BuildChunkStream(const GameDataSet& set)
{
    std::vector<uint8_t> out;
    for (const TableData& t : set.tables) {
        const uint32_t n = static_cast<uint32_t>(t.bytes.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(n >> shift));
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    return out;
}
