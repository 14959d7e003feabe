#pragma once
// Small text helpers shared by the packer's readers of data/ sources.
#include <fstream>
#include <sstream>
#include <string>

namespace gamedata {

// The text with spaces, tabs and carriage returns taken off both ends.
inline std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The whole file as bytes; false when it cannot be opened.
inline bool ReadTextFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace gamedata
