#include "TextMask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::string FaceFile(const std::string& face)
{
    static const std::map<std::string, std::string> kFaces = {
        {"sans", "LiberationSans-Regular"},           {"sans-bold", "LiberationSans-Bold"},
        {"serif", "LiberationSerif-Regular"},         {"serif-bold", "LiberationSerif-Bold"},
        {"narrow-bold", "LiberationSansNarrow-Bold"}, {"mono", "LiberationMono-Regular"},
        {"mono-bold", "LiberationMono-Bold"},
    };
    const auto found = kFaces.find(face);
    return (found == kFaces.end() ? face : found->second) + ".ttf";
}

std::vector<uint32_t> DecodeUtf8(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

struct FreeType {
    FT_Library library = nullptr;
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
};

} // namespace

bool RenderTextMask(const std::filesystem::path& fontFolder, const std::string& face, float size,
                    float tracking, const std::string& text, int padding, TextMask& out, std::string& error)
{
    // Sizes and the padding round the words stay within what a picture can hold, so that the
    // mask's size below is worked out in range.
    if (!(size > 0 && size <= kMostTextMaskSide) || padding < 0 || padding > kMostTextPadding) {
        error = "a text of size " + std::to_string(size) + " with padding " + std::to_string(padding) +
                " is beyond any picture";
        return false;
    }
    static FreeType freeType;
    const std::string path = (fontFolder / FaceFile(face)).string();
    FT_Face ftFace = nullptr;
    if (!freeType.library || FT_New_Face(freeType.library, path.c_str(), 0, &ftFace) != 0) {
        error = "cannot read the face " + path;
        return false;
    }
    FT_Set_Char_Size(ftFace, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);

    struct Placed {
        std::vector<unsigned char> bits;
        int width, rows, pitch, left, top;
        double x;
    };
    std::vector<Placed> glyphs;
    double pen = 0;
    FT_UInt previous = 0;
    for (uint32_t cp : DecodeUtf8(text)) {
        const FT_UInt index = FT_Get_Char_Index(ftFace, cp);
        if (previous && index && FT_HAS_KERNING(ftFace)) {
            FT_Vector kern;
            FT_Get_Kerning(ftFace, previous, index, FT_KERNING_DEFAULT, &kern);
            pen += kern.x / 64.0;
        }
        if (FT_Load_Glyph(ftFace, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        const FT_GlyphSlot slot = ftFace->glyph;
        Placed g{{},
                 static_cast<int>(slot->bitmap.width),
                 static_cast<int>(slot->bitmap.rows),
                 slot->bitmap.pitch,
                 slot->bitmap_left,
                 slot->bitmap_top,
                 pen};
        g.bits.assign(slot->bitmap.buffer,
                      slot->bitmap.buffer + static_cast<size_t>(std::abs(g.pitch)) * g.rows);
        glyphs.push_back(std::move(g));
        pen += slot->advance.x / 64.0 + tracking;
        previous = index;
    }
    pen -= glyphs.empty() ? 0 : tracking;
    const int ascent = static_cast<int>(std::ceil(ftFace->size->metrics.ascender / 64.0));
    const int descent = static_cast<int>(std::ceil(-ftFace->size->metrics.descender / 64.0));
    FT_Done_Face(ftFace);

    // A tracking far out either way makes words longer than any picture, or of no length at all.
    const double width = std::round(pen) + 2.0 * padding + static_cast<int>(size);
    const double height = static_cast<double>(ascent) + descent + 2.0 * padding;
    if (!(pen >= 0 && width >= 1 && width <= kMostTextMaskSide && height >= 1 &&
          height <= kMostTextMaskSide)) {
        error = "the words \"" + text + "\" make a text mask beyond any picture";
        return false;
    }
    out.penStart = padding;
    out.baseline = padding + ascent;
    out.advance = static_cast<int>(std::lround(pen));
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (const Placed& g : glyphs) {
        const int gx = out.penStart + static_cast<int>(std::lround(g.x)) + g.left;
        const int gy = out.baseline - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = gx + x, py = gy + y;
                if (px < 0 || py < 0 || px >= out.width || py >= out.height)
                    continue;
                float& c = out.coverage[static_cast<size_t>(py) * out.width + px];
                c = std::min(1.0f, c + g.bits[static_cast<size_t>(y) * std::abs(g.pitch) + x] / 255.0f);
            }
    }
    return true;
}

void BlurMask(TextMask& mask, int radius)
{
    if (radius <= 0)
        return;
    std::vector<float> tmp(mask.coverage.size());
    const float scale = 1.0f / (2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += mask.At(x + k, y);
                tmp[static_cast<size_t>(y) * mask.width + x] = sum * scale;
            }
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                float sum = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < mask.height)
                        sum += tmp[static_cast<size_t>(yy) * mask.width + x];
                }
                mask.coverage[static_cast<size_t>(y) * mask.width + x] = sum * scale;
            }
    }
}

void DilateMask(TextMask& mask, float radius)
{
    const int r = static_cast<int>(std::ceil(radius));
    // The disc's weights are the same round every pixel: worked out once.
    const int side = 2 * r + 1;
    std::vector<float> weights(static_cast<size_t>(side) * side);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            weights[static_cast<size_t>(dy + r) * side + (dx + r)] =
                std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
        }
    std::vector<float> grown(mask.coverage.size());
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float best = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    best = std::max(best, mask.At(x + dx, y + dy) *
                                              weights[static_cast<size_t>(dy + r) * side + (dx + r)]);
            grown[static_cast<size_t>(y) * mask.width + x] = best;
        }
    mask.coverage.swap(grown);
}
