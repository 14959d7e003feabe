#include "ContentIndex.h"

#include <fstream>
#include <set>

#include "Recipe.h"

namespace {

bool ToInt(const std::string& s, long long& v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    v = std::strtoll(s.c_str(), &end, 10);
    return *end == '\0';
}

bool ToMs(const std::string& s, double& low, double& high)
{
    const size_t dash = s.find('-');
    char* end = nullptr;
    low = std::strtod(s.c_str(), &end);
    if (dash == std::string::npos) {
        high = low;
        return !s.empty() && *end == '\0';
    }
    high = std::strtod(s.c_str() + dash + 1, &end);
    return dash > 0 && *end == '\0' && low <= high;
}

} // namespace

const IndexedPicture* ContentIndex::FindPicture(uint32_t number) const
{
    for (const IndexedPicture& p : pictures)
        if (p.number == number)
            return &p;
    return nullptr;
}

const IndexedSound* ContentIndex::FindSound(uint32_t number) const
{
    for (const IndexedSound& s : sounds)
        if (s.number == number)
            return &s;
    return nullptr;
}

bool ReadContentIndex(const std::string& path, ContentIndex& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::set<uint32_t> pictures, sounds;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::vector<std::string> w = SplitRecipeWords(text);
        if (w.empty())
            continue;
        const std::string where = path + ":" + std::to_string(line) + ": ";
        long long number = 0;
        if (w.size() < 2 || !ToInt(w[1], number) || number < 0 || number > 99999) {
            error = where + "a number from 0 to 99,999 must follow " + w[0];
            return false;
        }
        if (w[0] == "picture") {
            // picture NUMBER WIDTH HEIGHT KIND FRAMES TILING "purpose"
            IndexedPicture p;
            long long width, height, frames;
            if (w.size() != 8 || !ToInt(w[2], width) || !ToInt(w[3], height) || !ToInt(w[5], frames) ||
                width < 1 || height < 1 || width > 4096 || height > 4096 || frames < 1 ||
                height % frames != 0) {
                error = where + "picture NUMBER WIDTH HEIGHT KIND FRAMES TILING \"purpose\"";
                return false;
            }
            p.number = static_cast<uint32_t>(number);
            p.width = static_cast<int>(width);
            p.height = static_cast<int>(height);
            p.kind = w[4];
            p.frames = static_cast<int>(frames);
            p.purpose = w[7];
            if (p.kind != "plain" && p.kind != "texture" && p.kind != "blackkey" && p.kind != "magentakey") {
                error = where + "kind is plain, texture, blackkey or magentakey";
                return false;
            }
            if (w[6] == "none")
                p.tiling = Tiling::None;
            else if (w[6] == "across")
                p.tiling = Tiling::Across;
            else if (w[6] == "down")
                p.tiling = Tiling::Down;
            else if (w[6] == "both")
                p.tiling = Tiling::Both;
            else {
                error = where + "tiling is none, across, down or both";
                return false;
            }
            if (!pictures.insert(p.number).second) {
                error = where + "picture listed twice";
                return false;
            }
            out.pictures.push_back(p);
        } else if (w[0] == "sound") {
            // sound NUMBER mono|stereo MS|MIN-MAX once|loop "purpose"
            IndexedSound s;
            s.number = static_cast<uint32_t>(number);
            if (w.size() != 6 || (w[2] != "mono" && w[2] != "stereo") || !ToMs(w[3], s.minMs, s.maxMs) ||
                (w[4] != "once" && w[4] != "loop")) {
                error = where + "sound NUMBER mono|stereo MS|MIN-MAX once|loop \"purpose\"";
                return false;
            }
            s.channels = w[2] == "mono" ? 1 : 2;
            s.loop = w[4] == "loop";
            s.purpose = w[5];
            if (!sounds.insert(s.number).second) {
                error = where + "sound listed twice";
                return false;
            }
            out.sounds.push_back(s);
        } else {
            error = where + "a line is a picture or a sound";
            return false;
        }
    }
    return true;
}

std::string PicturePath(uint32_t number)
{
    return "Demo Data/BMP/" + std::to_string(number) + ".bmp";
}

std::string SoundPath(uint32_t number)
{
    // Leading zeros as the sound loader counts them: eight digits from 100 up.
    const std::string digits = std::to_string(number);
    const std::string zeros = number < 1000 ? "00000" : number < 10000 ? "0000" : "000";
    return "Demo Data/WAV/" + zeros + digits + ".wav";
}
