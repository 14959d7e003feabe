#pragma once
// The model textures' shared layout (data/models/texture_layouts.txt): each texture family's size
// in pixels and its named regions. The content generator paints the same regions.
#include <map>
#include <string>
#include <vector>

namespace modelgen {

struct TextureRegion {
    std::string name;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TextureFamily {
    int width = 0, height = 0;
    std::vector<TextureRegion> regions;
};

using TextureLayouts = std::map<std::string, TextureFamily>;

// False with a message naming the line when the file cannot be read or a region lies outside its
// picture.
bool ReadTextureLayouts(const std::string& path, TextureLayouts& out, std::string& error);

// The region's box in texture coordinates (u0, v0, u1, v1), half a texel in from its edges so that
// filtering never reaches the texel beyond. An empty name takes the family's first region.
bool RegionBox(const TextureLayouts& layouts, const std::string& family, const std::string& region,
               double box[4], std::string& error);

} // namespace modelgen
