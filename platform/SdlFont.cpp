#include "platform/Font.h"
#include "platform/SdlState.h"

#include <SDL_ttf.h>

#include <string>

namespace platform {
namespace {

struct Face {
    const char* file;
    int pixels; // the em height in pixels: SDL_ttf sizes at 72 dpi, so points are pixels
};

// Free faces with the metrics of the ones the interface was laid out for.
constexpr Face kFaces[kFontCount] = {
    {"LiberationSans-Bold.ttf", 12},
    {"LiberationSans-Regular.ttf", 10},
    {"LiberationMono-Regular.ttf", 12},
};

constexpr const char* kSystemFolder = "/usr/share/fonts/truetype/liberation/";

TTF_Font* gFonts[kFontCount] = {};
bool gTtfStarted = false;

TTF_Font* FontAt(int font)
{
    return font >= 0 && font < kFontCount ? gFonts[font] : nullptr;
}

// Windows-1252 bytes as UTF-8, for the font library.
std::string ToUtf8(const char* text, int count)
{
    std::string out;
    out.reserve(static_cast<size_t>(count) + 8);
    for (int i = 0; i < count; ++i) {
        unsigned int cp = sdl::Windows1252ToCodePoint(static_cast<unsigned char>(text[i]));
        if (cp == 0)
            break;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

TTF_Font* OpenFace(const Face& face, const char* folder)
{
    if (folder && *folder) {
        std::string path = folder;
        if (path.back() != '/')
            path += '/';
        if (TTF_Font* f = TTF_OpenFont((path + face.file).c_str(), face.pixels))
            return f;
    }
    return TTF_OpenFont((std::string(kSystemFolder) + face.file).c_str(), face.pixels);
}

} // namespace

bool OpenFonts(const char* folder)
{
    CloseFonts();
    if (!gTtfStarted) {
        if (TTF_Init() != 0)
            return false;
        gTtfStarted = true;
    }
    bool all = true;
    for (int i = 0; i < kFontCount; ++i) {
        gFonts[i] = OpenFace(kFaces[i], folder);
        if (gFonts[i]) {
            TTF_SetFontHinting(gFonts[i], TTF_HINTING_NORMAL);
            TTF_SetFontKerning(gFonts[i], 0);
        } else
            all = false;
    }
    return all;
}

void CloseFonts()
{
    for (TTF_Font*& f : gFonts) {
        if (f)
            TTF_CloseFont(f);
        f = nullptr;
    }
}

bool IsFontOpen(int font)
{
    return FontAt(font) != nullptr;
}

int TextWidth(int font, const char* text, int count)
{
    TTF_Font* f = FontAt(font);
    if (!f || !text || count <= 0)
        return 0;
    // The sum of the characters' advances, as the layout was made with: no kerning, and a
    // glyph that overhangs its cell does not widen the text.
    int width = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned int cp = sdl::Windows1252ToCodePoint(static_cast<unsigned char>(text[i]));
        if (cp == 0)
            break;
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
        if (TTF_GlyphMetrics32(f, cp, &minX, &maxX, &minY, &maxY, &advance) == 0)
            width += advance;
    }
    return width;
}

int FontAscent(int font)
{
    TTF_Font* f = FontAt(font);
    return f ? TTF_FontAscent(f) : 0;
}

int FontDescent(int font)
{
    TTF_Font* f = FontAt(font);
    return f ? -TTF_FontDescent(f) : 0;
}

void DrawText(Surface565& target, int font, int x, int baselineY, const char* text, int count, uint8_t r,
              uint8_t g, uint8_t b)
{
    TTF_Font* f = FontAt(font);
    if (!f || !text || count <= 0 || !target.pixels)
        return;
    const std::string utf8 = ToUtf8(text, count);
    if (utf8.empty())
        return;
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{r, g, b, 255});
    if (!glyphs)
        return;
    SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? glyphs
                            : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    if (argb) {
        const int top = baselineY - TTF_FontAscent(f);
        SDL_LockSurface(argb);
        for (int sy = 0; sy < argb->h; ++sy) {
            const int ty = top + sy;
            if (ty < 0 || ty >= target.height)
                continue;
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<ptrdiff_t>(sy) * argb->pitch);
            uint16_t* dst = target.Row(ty);
            for (int sx = 0; sx < argb->w; ++sx) {
                const int tx = x + sx;
                if (tx < 0 || tx >= target.width)
                    continue;
                const uint32_t a = src[sx] >> 24;
                if (a == 0)
                    continue;
                const uint16_t under = dst[tx];
                const int ur = ((under >> 11) & 0x1F) << 3, ug = ((under >> 5) & 0x3F) << 2,
                          ub = (under & 0x1F) << 3;
                const int nr = (r * static_cast<int>(a) + ur * (255 - static_cast<int>(a))) / 255;
                const int ng = (g * static_cast<int>(a) + ug * (255 - static_cast<int>(a))) / 255;
                const int nb = (b * static_cast<int>(a) + ub * (255 - static_cast<int>(a))) / 255;
                dst[tx] = PackRgb565(nr, ng, nb);
            }
        }
        SDL_UnlockSurface(argb);
        if (argb != glyphs)
            SDL_FreeSurface(argb);
    }
    SDL_FreeSurface(glyphs);
}

} // namespace platform
