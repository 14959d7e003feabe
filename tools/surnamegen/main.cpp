// Makes the leader surname lists from per-nation syllable files: every first syllable joined with
// every last one (then with a middle one between), in an order shuffled by a fixed seed, keeping
// the names that fit their entry width, and have no three equal letters in a row, until the list
// has its size. Writes one C++ source with a fixed-width array per list. Fails, naming the file,
// when a list cannot be filled, an entry would not fit its width, a name repeats or a character is
// not plain ASCII.
//
//   surnamegen OUT.cpp FILE...
//
// Each FILE holds "name LIST", "count N", "width W" and "first:", "middle:" and "last:" lines of
// syllables separated by spaces; '#' starts a comment.
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SyllableFile {
    std::string path;
    std::string name;
    int count = 0;
    int width = 0;
    std::vector<std::string> first, middle, last;
};

bool Fail(const std::string& path, const std::string& why)
{
    std::cerr << path << ": " << why << "\n";
    return false;
}

bool ReadFile(const std::string& path, SyllableFile& out)
{
    std::ifstream in(path);
    if (!in)
        return Fail(path, "cannot be read");
    out.path = path;
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::vector<std::string>* list = key == "first:"    ? &out.first
                                         : key == "middle:" ? &out.middle
                                         : key == "last:"   ? &out.last
                                                            : nullptr;
        if (list) {
            for (std::string s; words >> s;)
                list->push_back(s);
        } else if (key == "name") {
            words >> out.name;
        } else if (key == "count") {
            words >> out.count;
        } else if (key == "width") {
            words >> out.width;
        } else {
            return Fail(path, "unknown line \"" + key + "\"");
        }
    }
    if (out.name.empty() || out.count < 1 || out.width < 2 || out.first.empty() || out.last.empty())
        return Fail(path, "needs a name, a count, a width and first and last syllables");
    for (const auto* list : {&out.first, &out.middle, &out.last})
        for (const std::string& s : *list)
            for (const char c : s)
                if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E ||
                    c == '"' || c == '\\')
                    return Fail(path, "syllable \"" + s + "\" holds a character outside plain ASCII letters");
    return true;
}

// A small fixed generator, so the lists are the same on every machine and in every build.
struct Shuffler {
    uint64_t state;
    uint32_t Next(uint32_t n)
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>((state >> 33) % n);
    }
};

// A joint that doubles a syllable's own double letter ("Carr" + "ridge") reads as a misprint.
bool HasTripleLetter(const std::string& name)
{
    for (size_t i = 2; i < name.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(name[i]));
        if (c == std::tolower(static_cast<unsigned char>(name[i - 1])) &&
            c == std::tolower(static_cast<unsigned char>(name[i - 2])))
            return true;
    }
    return false;
}

bool MakeList(const SyllableFile& f, std::vector<std::string>& names)
{
    std::vector<std::string> candidates;
    for (const std::string& a : f.first)
        for (const std::string& c : f.last)
            candidates.push_back(a + c);
    std::vector<std::string> longer;
    for (const std::string& a : f.first)
        for (const std::string& b : f.middle)
            for (const std::string& c : f.last)
                longer.push_back(a + b + c);
    uint64_t seed = 0x5EEDULL;
    for (const char ch : f.name)
        seed = seed * 131 + static_cast<unsigned char>(ch);
    Shuffler shuffle{seed};
    for (auto* list : {&candidates, &longer})
        for (size_t i = list->size(); i > 1; --i)
            std::swap((*list)[i - 1], (*list)[shuffle.Next(static_cast<uint32_t>(i))]);
    candidates.insert(candidates.end(), longer.begin(), longer.end());

    std::set<std::string> seen;
    for (std::string name : candidates) {
        // Joined syllables read as one name: a capital first letter, the rest as written.
        for (size_t i = 1; i < name.size(); ++i)
            name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        if (static_cast<int>(name.size()) > f.width - 1 || HasTripleLetter(name) || !seen.insert(name).second)
            continue;
        names.push_back(name);
        if (static_cast<int>(names.size()) == f.count)
            return true;
    }
    return Fail(f.path, "gives only " + std::to_string(names.size()) + " distinct names of at most " +
                            std::to_string(f.width - 1) + " characters, " + std::to_string(f.count) +
                            " wanted");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: surnamegen OUT.cpp FILE...\n";
        return 2;
    }
    std::ostringstream out;
    out << "// Made by surnamegen from data/surnames: do not edit.\n";
    for (int i = 2; i < argc; ++i) {
        SyllableFile f;
        std::vector<std::string> names;
        if (!ReadFile(argv[i], f) || !MakeList(f, names))
            return 1;
        // The checks the program relies on, made again on what is written.
        std::set<std::string> distinct(names.begin(), names.end());
        if (static_cast<int>(names.size()) != f.count || static_cast<int>(distinct.size()) != f.count)
            return Fail(f.path, "list size or repeats wrong") ? 0 : 1;
        out << "extern const char " << f.name << "[" << f.count << "][" << f.width << "];\n";
        out << "const char " << f.name << "[" << f.count << "][" << f.width << "] = {\n";
        for (const std::string& n : names) {
            if (static_cast<int>(n.size()) >= f.width)
                return Fail(f.path, "\"" + n + "\" does not fit") ? 0 : 1;
            out << "    \"" << n << "\",\n";
        }
        out << "};\n";
    }
    std::ofstream file(argv[1]);
    file << out.str();
    if (!file)
        return Fail(argv[1], "cannot be written") ? 0 : 1;
    return 0;
}
