#include "tools/gamedata/GameDataHeader.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tools/gamedata/GameDataSource.h"

namespace {

std::string Capitalised(const std::string& name)
{
    std::string s = name;
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

std::string DefaultLiteral(const FieldDef& f)
{
    if (f.type == FieldType::F32) {
        std::string v = f.defaultValue;
        if (v.find('.') == std::string::npos && v.find('e') == std::string::npos)
            v += ".0";
        return v + "f";
    }
    if (f.type == FieldType::U32)
        return f.defaultValue + "u";
    return f.defaultValue;
}

struct Span {
    int begin;
    int end;
};

std::vector<Span> InterleavedSpans(const TableDef& t)
{
    std::vector<Span> spans;
    for (const FieldDef& f : t.fields)
        if (f.Interleaved())
            spans.push_back({f.offset, f.End()});
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.begin < merged.back().end)
            merged.back().end = std::max(merged.back().end, s.end);
        else
            merged.push_back(s);
    }
    return merged;
}

void WriteRecord(std::ostringstream& out, const TableDef& t)
{
    const std::vector<Span> spans = InterleavedSpans(t);
    auto spanAt = [&](int offset) -> const Span* {
        for (const Span& s : spans)
            if (s.begin == offset)
                return &s;
        return nullptr;
    };
    auto insideSpan = [&](const FieldDef& f) {
        for (const Span& s : spans)
            if (f.offset >= s.begin && f.offset < s.end)
                return true;
        return false;
    };

    out << "// Table " << t.chunk << ", " << t.global << ": " << t.recordSize << "-byte records, at least "
        << t.minRows << " rows";
    if (t.noneRow >= 0)
        out << "; row " << t.noneRow << " means none";
    out << ".\nstruct " << t.record << " {\n";
    out << "    static constexpr int kChunk = " << t.chunk << ";\n";
    out << "    static constexpr int kRecordSize = " << t.recordSize << ";\n";
    out << "    static constexpr int kMinRows = " << t.minRows << ";\n";
    out << "    static constexpr int kNoneRow = " << t.noneRow << ";\n\n";

    int at = 0;
    size_t next = 0;
    while (at < t.recordSize) {
        if (const Span* s = spanAt(at)) {
            out << "    uint8_t packed" << at << "[" << (s->end - s->begin) << "]; // interleaved:";
            for (const FieldDef& f : t.fields)
                if (f.Interleaved() && f.offset >= s->begin && f.offset < s->end)
                    out << " " << f.name;
            out << "\n";
            at = s->end;
            while (next < t.fields.size() && t.fields[next].offset < at)
                ++next;
            continue;
        }
        while (next < t.fields.size() && insideSpan(t.fields[next]))
            ++next;
        if (next < t.fields.size() && t.fields[next].offset == at) {
            const FieldDef& f = t.fields[next++];
            out << "    " << FieldTypeName(f.type) << " " << f.name;
            if (f.type == FieldType::Text)
                out << "[" << f.size << "]";
            else if (f.isArray)
                out << "[" << f.count << "]";
            out << "; // " << f.meaning << "\n";
            at = f.End();
            continue;
        }
        int gapEnd = t.recordSize;
        if (next < t.fields.size())
            gapEnd = std::min(gapEnd, t.fields[next].offset);
        for (const Span& s : spans)
            if (s.begin > at)
                gapEnd = std::min(gapEnd, s.begin);
        out << "    uint8_t unused" << at << "[" << (gapEnd - at) << "];\n";
        at = gapEnd;
    }

    bool first = true;
    for (const FieldDef& f : t.fields) {
        if (!f.isArray)
            continue;
        if (first) {
            out << "\n    // Arrays by element; an index outside the array answers the field's default.\n";
            first = false;
        }
        const std::string type = FieldTypeName(f.type);
        const std::string name = Capitalised(f.name);
        out << "    static constexpr int k" << name << "Count = " << f.count << ";\n";
        out << "    " << type << " " << name << "(int i) const\n    {\n";
        out << "        if (i < 0 || i >= " << f.count << ")\n            return " << DefaultLiteral(f)
            << ";\n";
        if (f.Interleaved()) {
            out << "        " << type << " v;\n";
            out << "        std::memcpy(&v, reinterpret_cast<const uint8_t*>(this) + " << f.offset << " + "
                << f.stride << " * i, sizeof v);\n        return v;\n";
        } else {
            out << "        return " << f.name << "[i];\n";
        }
        out << "    }\n";
    }
    out << "};\n";
    out << "static_assert(sizeof(" << t.record << ") == " << t.recordSize << ");\n";
    out << "static_assert(std::is_standard_layout_v<" << t.record << "> && std::is_trivially_copyable_v<"
        << t.record << ">);\n";
    for (const FieldDef& f : t.fields)
        if (!f.Interleaved())
            out << "static_assert(offsetof(" << t.record << ", " << f.name << ") == " << f.offset << ");\n";
    out << "\n";
}

void WriteDefaults(std::ostringstream& out, const TableDef& t)
{
    SourceTable empty;
    TableDef one = t;
    one.minRows = 1;
    TableData data;
    std::string error;
    BuildTableData(one, empty, data, error);
    out << "inline constexpr uint8_t k" << t.record << "Defaults[" << t.recordSize << "] = {";
    for (int i = 0; i < t.recordSize; ++i) {
        if (i % 16 == 0)
            out << "\n   ";
        out << " " << static_cast<int>(data.bytes[i]) << ",";
    }
    out << "\n};\n";
    out << "template <>\ninline const uint8_t* DefaultBytes<" << t.record << ">()\n{\n    return k"
        << t.record << "Defaults;\n}\n\n";
}

} // namespace

std::string WriteGameDataHeader(const GameDataSchema& schema, const std::string& schemaName)
{
    std::ostringstream out;
    out << "// Generated from " << schemaName << " by gamedatapack; edit the schema, not this file.\n";
    out << "#pragma once\n#include <bit>\n#include <cstddef>\n#include <cstdint>\n#include <cstring>\n"
           "#include <type_traits>\n\n";
    out << "// Records are read in place from the unpacked block, whose numbers are little-endian.\n";
    out << "static_assert(std::endian::native == std::endian::little);\n\n";
    out << "inline constexpr int kGameDataTableCount = " << schema.tables.size() << ";\n\n";
    out << "// The bytes of a record that its source leaves empty.\ntemplate <class Record>\nconst uint8_t* "
           "DefaultBytes();\n\n";
    for (const TableDef& t : schema.tables) {
        WriteRecord(out, t);
        WriteDefaults(out, t);
    }
    return out.str();
}
