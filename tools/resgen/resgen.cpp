// Compiles the numbered string table (UTF-8 text, "id<TAB>text" lines) into a C++ source file
// holding Windows-1252 bytes, sorted by id. Fails on a duplicate id, a malformed line or a
// character that Windows-1252 cannot hold, naming the line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

int CodePointToWindows1252(unsigned cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    static const struct { unsigned cp; int byte; } kHigh[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
        {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
        {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
        {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
        {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
        {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    for (const auto& h : kHigh)
        if (h.cp == cp)
            return h.byte;
    return -1;
}

// UTF-8 with escapes to Windows-1252 bytes; false on anything it cannot convert.
bool Convert(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '\\' && i + 1 < in.size()) {
            const char e = in[i + 1];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            i += 2;
            continue;
        }
        unsigned cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else return false;
        if (i + extra >= in.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(in[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const int byte = CodePointToWindows1252(cp);
        if (byte < 0)
            return false;
        out += static_cast<char>(byte);
        i += 1 + extra;
    }
    return out.size() <= 255;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: resgen strings.txt out.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::map<int, std::string> table;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        int id = 0;
        try {
            size_t used = 0;
            id = std::stoi(line.substr(0, tab), &used);
            if (tab == std::string::npos || used != tab)
                throw std::invalid_argument("id");
        } catch (const std::exception&) {
            std::cerr << argv[1] << ":" << number << ": expected an id, a tab and the text\n";
            return 1;
        }
        std::string bytes;
        if (!Convert(line.substr(tab + 1), bytes)) {
            std::cerr << argv[1] << ":" << number
                      << ": text is longer than 255 bytes or has a character Windows-1252 lacks\n";
            return 1;
        }
        if (!table.emplace(id, bytes).second) {
            std::cerr << argv[1] << ":" << number << ": id " << id << " is given twice\n";
            return 1;
        }
    }
    std::ostringstream out;
    out << "// Generated from strings.txt by resgen. Do not edit.\n"
        << "#include \"framework/StringResources.h\"\n\n"
        << "const StringResourceEntry kStringResources[] = {\n";
    for (const auto& [id, bytes] : table) {
        out << "    {" << id << ", " << bytes.size() << ", \"";
        for (unsigned char c : bytes) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out << ((c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') ? std::string(1, static_cast<char>(c)) : std::string(hex) + "\"\"");
        }
        out << "\"},\n";
    }
    if (table.empty())
        out << "    {0, 0, nullptr},\n";
    out << "};\nconst size_t kStringResourceCount = " << table.size() << ";\n";
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
