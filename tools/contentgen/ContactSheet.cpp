#include "ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "Canvas.h"
#include "Recipe.h"
#include "TextMask.h"
#include "Writers.h"

namespace fs = std::filesystem;

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads back a bitmap this generator wrote (24-bit, bottom row first).
bool ReadOwnBmp(const fs::path& path, Image& out)
{
    const std::vector<uint8_t> b = ReadAll(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24)
        return false;
    out.width = static_cast<int>(Le32(b, 18));
    out.height = static_cast<int>(Le32(b, 22));
    const size_t rowBytes = (static_cast<size_t>(out.width) * 3 + 3) & ~size_t{3};
    if (out.width < 1 || out.height < 1 || b.size() < 54 + rowBytes * out.height)
        return false;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = b.data() + 54 + rowBytes * (out.height - 1 - y);
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    }
    return true;
}

Colour FromRgb(uint32_t p)
{
    return {static_cast<float>(p >> 16 & 0xFF), static_cast<float>(p >> 8 & 0xFF),
            static_cast<float>(p & 0xFF)};
}

// Draws the image into the box (x, y, w, h) of the sheet at a scale: whole multiples when
// enlarging, area averages when shrinking. Returns the drawn size.
void DrawScaled(Canvas& sheet, const Image& image, int x, int y, float scale, int& drawnW, int& drawnH)
{
    drawnW = std::max(1, static_cast<int>(image.width * scale));
    drawnH = std::max(1, static_cast<int>(image.height * scale));
    for (int dy = 0; dy < drawnH; ++dy)
        for (int dx = 0; dx < drawnW; ++dx) {
            const int sx0 = static_cast<int>(dx / scale), sy0 = static_cast<int>(dy / scale);
            const int sx1 = std::max(sx0 + 1, static_cast<int>((dx + 1) / scale));
            const int sy1 = std::max(sy0 + 1, static_cast<int>((dy + 1) / scale));
            Colour sum;
            int count = 0;
            for (int sy = sy0; sy < std::min(sy1, image.height); ++sy)
                for (int sx = sx0; sx < std::min(sx1, image.width); ++sx) {
                    const Colour c = FromRgb(image.pixels[static_cast<size_t>(sy) * image.width + sx]);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                    ++count;
                }
            if (count)
                sheet.Blend(x + dx, y + dy, {sum.r / count, sum.g / count, sum.b / count}, 1);
        }
}

class Sheet {
  public:
    Sheet(const fs::path& fonts, int width, int height) : fonts_(fonts), canvas_(width, height) {}

    void Label(int x, int baseline, const std::string& text, float size, const Colour& c,
               bool centred = false)
    {
        TextMask mask;
        if (!RenderTextMask(fonts_, "sans", size, 0, text, 2, mask, error_))
            return;
        const int ox = (centred ? x - mask.advance / 2 : x) - mask.penStart, oy = baseline - mask.baseline;
        for (int my = 0; my < mask.height; ++my)
            for (int mx = 0; mx < mask.width; ++mx)
                canvas_.Blend(ox + mx, oy + my, c, mask.At(mx, my));
    }
    void Fill(int x, int y, int w, int h, const Colour& c)
    {
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                canvas_.Blend(xx, yy, c, 1);
    }
    Canvas& Pixels() { return canvas_; }
    const std::string& Error() const { return error_; }

  private:
    fs::path fonts_;
    Canvas canvas_;
    std::string error_;
};

const Colour kInk{225, 225, 215};
const Colour kDim{150, 150, 140};

// A layout: pictures placed on a pane as a screen places them.
bool DrawLayout(const fs::path& file, const ContentIndex& index, const fs::path& programFolder,
                const fs::path& fonts, Image& out, std::string& title, std::string& error)
{
    Recipe recipe;
    if (!LoadRecipe(file, file.parent_path(), recipe, error))
        return false;
    std::unique_ptr<Sheet> pane;
    for (const RecipeLine& line : recipe.lines) {
        const auto& w = line.words;
        auto num = [&](size_t i) { return i < w.size() ? std::atoi(w[i].c_str()) : 0; };
        auto colour = [&](const std::string& word) {
            unsigned v = 0;
            std::sscanf(word.c_str(), "#%6x", &v);
            return FromRgb(v);
        };
        if (w[0] == "layout" && w.size() == 4) {
            title = w[1];
            pane = std::make_unique<Sheet>(fonts, num(2), num(3));
            continue;
        }
        if (!pane) {
            error = line.where + ": a layout starts with: layout \"title\" WIDTH HEIGHT";
            return false;
        }
        auto place = [&](uint32_t number, int x, int y, int frame) {
            Image picture;
            const IndexedPicture* indexed = index.FindPicture(number);
            if (!indexed || !ReadOwnBmp(programFolder / PicturePath(number), picture)) {
                error = line.where + ": picture " + std::to_string(number) + " is not built";
                return false;
            }
            const int frameHeight = picture.height / indexed->frames;
            for (int py = 0; py < frameHeight; ++py)
                for (int px = 0; px < picture.width; ++px)
                    pane->Pixels().Blend(
                        x + px, y + py,
                        FromRgb(picture.pixels[static_cast<size_t>(py + frame * frameHeight) * picture.width +
                                               px]),
                        1);
            return true;
        };
        if (w[0] == "fill" && w.size() == 2) {
            pane->Fill(0, 0, pane->Pixels().Width(), pane->Pixels().Height(), colour(w[1]));
        } else if (w[0] == "rect" && w.size() == 6) {
            pane->Fill(num(1), num(2), num(3), num(4), colour(w[5]));
        } else if (w[0] == "place" && (w.size() == 4 || w.size() == 6)) {
            if (!place(static_cast<uint32_t>(num(1)), num(2), num(3), w.size() == 6 ? num(5) : 0))
                return false;
        } else if (w[0] == "row" && w.size() == 6) {
            for (int x = num(2); x <= num(3); x += std::max(1, num(4)))
                if (!place(static_cast<uint32_t>(num(1)), x, num(5), 0))
                    return false;
        } else if (w[0] == "column" && w.size() == 6) {
            for (int y = num(3); y <= num(4); y += std::max(1, num(5)))
                if (!place(static_cast<uint32_t>(num(1)), num(2), y, 0))
                    return false;
        } else if (w[0] == "text" && w.size() == 6) {
            // text x baseline size colour "words": centred, as the code draws captions
            pane->Label(num(1) + 1, num(2) + 1, w[5], static_cast<float>(num(3)), {100, 0, 0}, true);
            pane->Label(num(1), num(2), w[5], static_cast<float>(num(3)), colour(w[4]), true);
        } else {
            error = line.where + ": unknown layout step " + w[0];
            return false;
        }
    }
    if (!pane) {
        error = file.string() + ": empty layout";
        return false;
    }
    out.width = pane->Pixels().Width();
    out.height = pane->Pixels().Height();
    out.pixels = pane->Pixels().ToRgb();
    return true;
}

// The wave of a sound this generator wrote, peak per column, channels overlaid.
void DrawWave(Canvas& sheet, const fs::path& path, int x, int y, int w, int h)
{
    const std::vector<uint8_t> b = ReadAll(path);
    if (b.size() < 44)
        return;
    const int channels = b[22];
    const size_t frames = (b.size() - 44) / (2 * channels);
    for (int c = 0; c < channels; ++c)
        for (int col = 0; col < w; ++col) {
            const size_t from = frames * col / w, to = std::max(from + 1, frames * (col + 1) / w);
            int peak = 0;
            for (size_t f = from; f < to && f < frames; ++f) {
                const size_t at = 44 + (f * channels + c) * 2;
                peak = std::max(peak, std::abs(static_cast<int16_t>(b[at] | b[at + 1] << 8)));
            }
            const int half = peak * (h / 2) / 32768;
            for (int yy = h / 2 - half; yy <= h / 2 + half; ++yy)
                sheet.Blend(x + col, y + yy, c == 0 ? Colour{120, 200, 120} : Colour{120, 160, 230}, 0.7f);
        }
}

} // namespace

bool MakeContactSheet(const ContentIndex& index, const fs::path& programFolder,
                      const std::vector<fs::path>& layouts, const fs::path& fonts, const std::string& outPath,
                      std::string& error)
{
    constexpr int kWidth = 1400, kCellW = 340, kCellH = 280, kBoxW = 320, kBoxH = 220, kColumns = 4;
    std::vector<Image> layoutImages(layouts.size());
    std::vector<std::string> layoutTitles(layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i)
        if (!DrawLayout(layouts[i], index, programFolder, fonts, layoutImages[i], layoutTitles[i], error))
            return false;

    const int pictureRows = (static_cast<int>(index.pictures.size()) + kColumns - 1) / kColumns;
    // Layouts two to a row, each row as tall as its taller picture.
    auto layoutScale = [&](const Image& image) {
        return std::min({1.0f, 670.0f / image.width, 510.0f / image.height});
    };
    std::vector<int> rowTop;
    int layoutHeight = 0;
    for (size_t i = 0; i < layouts.size(); i += 2) {
        int tallest = 0;
        for (size_t k = i; k < std::min(layouts.size(), i + 2); ++k)
            tallest =
                std::max(tallest, static_cast<int>(layoutImages[k].height * layoutScale(layoutImages[k])));
        rowTop.push_back(layoutHeight);
        layoutHeight += tallest + 50;
    }
    const int soundRows = (static_cast<int>(index.sounds.size()) + kColumns - 1) / kColumns;
    const int height = 60 + pictureRows * kCellH + 40 + layoutHeight + 40 + soundRows * 110 + 20;
    Sheet sheet(fonts, kWidth, height);
    sheet.Fill(0, 0, kWidth, height, {32, 33, 30});
    sheet.Label(20, 36,
                "Kestrin content: " + std::to_string(index.pictures.size()) + " pictures, " +
                    std::to_string(index.sounds.size()) + " sounds",
                22, kInk);

    for (size_t i = 0; i < index.pictures.size(); ++i) {
        const IndexedPicture& p = index.pictures[i];
        const int cx = 20 + static_cast<int>(i % kColumns) * kCellW,
                  cy = 60 + static_cast<int>(i / kColumns) * kCellH;
        sheet.Fill(cx, cy, kBoxW, kBoxH, {22, 22, 20});
        Image image;
        if (!ReadOwnBmp(programFolder / PicturePath(p.number), image)) {
            error = "picture " + std::to_string(p.number) + " is not built";
            return false;
        }
        // Tiles are shown as a 3 by 3 patch of themselves, so a seam shows at once.
        if (p.tiling != Tiling::None) {
            const int nx = p.tiling == Tiling::Down ? 1 : 3, ny = p.tiling == Tiling::Across ? 1 : 3;
            Image patch{image.width * nx, image.height * ny, {}};
            patch.pixels.resize(static_cast<size_t>(patch.width) * patch.height);
            for (int y = 0; y < patch.height; ++y)
                for (int x = 0; x < patch.width; ++x)
                    patch.pixels[static_cast<size_t>(y) * patch.width + x] =
                        image.pixels[static_cast<size_t>(y % image.height) * image.width + x % image.width];
            image = patch;
        }
        float scale =
            std::min(static_cast<float>(kBoxW) / image.width, static_cast<float>(kBoxH) / image.height);
        scale = scale >= 1 ? std::min(6.0f, std::floor(scale)) : scale;
        int dw, dh;
        const int ox = cx + (kBoxW - static_cast<int>(image.width * scale)) / 2;
        const int oy = cy + (kBoxH - static_cast<int>(image.height * scale)) / 2;
        DrawScaled(sheet.Pixels(), image, ox, oy, scale, dw, dh);
        std::string facts = std::to_string(p.number) + "   " + std::to_string(p.width) + " x " +
                            std::to_string(p.height) + "  " + p.kind;
        if (p.frames > 1)
            facts += "  " + std::to_string(p.frames) + " frames";
        if (p.tiling != Tiling::None)
            facts += "  tiles";
        sheet.Label(cx, cy + kBoxH + 18, facts, 14, kInk);
        sheet.Label(cx, cy + kBoxH + 36, p.purpose, 12, kDim);
    }

    int y = 60 + pictureRows * kCellH + 30;
    sheet.Label(20, y, "Layouts", 18, kInk);
    y += 10;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const int cx = 20 + static_cast<int>(i % 2) * 690, cy = y + rowTop[i / 2];
        const Image& image = layoutImages[i];
        const float scale = layoutScale(image);
        int dw, dh;
        DrawScaled(sheet.Pixels(), image, cx, cy, scale, dw, dh);
        sheet.Label(cx, cy + dh + 20, layoutTitles[i], 14, kInk);
    }

    y += layoutHeight + 30;
    sheet.Label(20, y, "Sounds", 18, kInk);
    y += 10;
    for (size_t i = 0; i < index.sounds.size(); ++i) {
        const IndexedSound& s = index.sounds[i];
        const int cx = 20 + static_cast<int>(i % kColumns) * kCellW,
                  cy = y + static_cast<int>(i / kColumns) * 110;
        sheet.Fill(cx, cy, kBoxW, 60, {22, 22, 20});
        DrawWave(sheet.Pixels(), programFolder / SoundPath(s.number), cx, cy, kBoxW, 60);
        sheet.Label(cx, cy + 78,
                    std::to_string(s.number) + "   " + (s.channels == 1 ? "mono" : "stereo") +
                        (s.loop ? "  loop" : ""),
                    14, kInk);
        sheet.Label(cx, cy + 96, s.purpose, 12, kDim);
    }
    if (!sheet.Error().empty()) {
        error = sheet.Error();
        return false;
    }
    if (!WritePng(outPath, kWidth, height, sheet.Pixels().ToRgb())) {
        error = outPath + ": cannot be written";
        return false;
    }
    return true;
}
