#include "TextureLayout.h"

#include <fstream>
#include <sstream>

namespace modelgen {

bool ReadTextureLayouts(const std::string& path, TextureLayouts& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::stringstream words(text);
        std::string head, family;
        if (!(words >> head))
            continue;
        if (head == "texture-layout") {
            TextureFamily f;
            if (!(words >> family >> f.width >> f.height) || f.width < 1 || f.height < 1 || f.width > 1024 ||
                f.height > 1024) {
                error = where + "texture-layout takes a family, a width and a height";
                return false;
            }
            out[family] = f;
        } else if (head == "texture-region") {
            TextureRegion r;
            if (!(words >> family >> r.name >> r.x0 >> r.y0 >> r.x1 >> r.y1)) {
                error = where + "texture-region takes a family, a name and four numbers";
                return false;
            }
            auto found = out.find(family);
            if (found == out.end()) {
                error = where + "region of an undeclared family " + family;
                return false;
            }
            if (r.x0 < 0 || r.y0 < 0 || r.x1 > found->second.width || r.y1 > found->second.height ||
                r.x0 >= r.x1 || r.y0 >= r.y1) {
                error = where + "region " + r.name + " lies outside its picture";
                return false;
            }
            found->second.regions.push_back(r);
        } else {
            error = where + "unknown line " + head;
            return false;
        }
    }
    return true;
}

bool RegionBox(const TextureLayouts& layouts, const std::string& family, const std::string& region,
               double box[4], std::string& error)
{
    auto found = layouts.find(family);
    if (found == layouts.end() || found->second.regions.empty()) {
        error = "no texture family " + family;
        return false;
    }
    const TextureFamily& f = found->second;
    for (const TextureRegion& r : f.regions)
        if (region.empty() || r.name == region) {
            if (r.x0 == 0 && r.y0 == 0 && r.x1 == f.width && r.y1 == f.height) {
                // The whole picture: kept exact so that a repeating texture (tracks) still joins.
                box[0] = box[1] = 0;
                box[2] = box[3] = 1;
                return true;
            }
            box[0] = (r.x0 + 0.5) / f.width;
            box[1] = (r.y0 + 0.5) / f.height;
            box[2] = (r.x1 - 0.5) / f.width;
            box[3] = (r.y1 - 0.5) / f.height;
            return true;
        }
    error = "texture family " + family + " has no region " + region;
    return false;
}

} // namespace modelgen
