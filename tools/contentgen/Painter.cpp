#include "Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "BitmapFont.h"
#include "Canvas.h"
#include "TextMask.h"
#include "map/ShapeMasks.h"

namespace fs = std::filesystem;

namespace {

struct Band {
    float from, to;
    Colour lit, shaded;
};

class Painter {
  public:
    Painter(const Recipe& recipe, const fs::path& fonts, PictureHeader& header)
        : recipe_(recipe), fonts_(fonts), header_(header)
    {
    }

    bool Run(std::vector<uint32_t>& pixels, std::string& error);

  private:
    using Words = std::vector<std::string>;

    bool Line(const RecipeLine& line);
    bool Fail(const std::string& what)
    {
        error_ = where_ + ": " + what;
        return false;
    }
    bool Need(const Words& w, size_t count)
    {
        return w.size() >= count + 1 || Fail(w[0] + " needs " + std::to_string(count) + " values");
    }
    float Num(const std::string& word);
    float X(const std::string& word) { return (placeX_ + Num(word) * zoom_) * scale_; }
    float Y(const std::string& word) { return (placeY_ + Num(word) * zoom_) * scale_ + originY_; }
    float Len(const std::string& word) { return Num(word) * zoom_ * scale_; }
    Colour Col(const std::string& word);
    float Opt(const Words& w, size_t index, float fallback)
    {
        return w.size() > index ? Num(w[index]) : fallback;
    }
    // A noise seed: any whole number, a negative one counting back from the top of the range.
    uint32_t Seed(const std::string& word) { return static_cast<uint32_t>(static_cast<int64_t>(Num(word))); }
    // The octaves of a noise, given at the index or the fallback: at least one (no octave makes
    // no noise at all), and few enough that every one is worked out within its time.
    int Octaves(const Words& w, size_t index, int fallback);
    // The size of a noise cell in pixels, which the places are divided by: above nothing.
    float Cell(const std::string& word);

    // Pixel bounds of a rectangle given in recipe units, cut to the clip.
    void Bounds(float x, float y, float w, float h, int& x0, int& y0, int& x1, int& y1) const;

    void Polygon(const std::vector<float>& points, const Colour& c, float alpha);
    bool Text(const Words& w);
    void FrameTile(const Words& w);
    bool BitmapFont(int font);
    bool Pixels(const Words& w);

    // The model textures' shared layout: each family's size and named regions, as the model
    // generator reads them from the same file.
    struct LayoutRegion {
        std::string name;
        int x0, y0, x1, y1;
    };
    struct Layout {
        int width = 0, height = 0;
        std::vector<LayoutRegion> regions;
    };
    std::map<std::string, Layout> layouts_;
    const Layout* layout_ = nullptr;
    bool LayoutLine(const Words& w);

    const Recipe& recipe_;
    fs::path fonts_;
    PictureHeader& header_;
    std::unique_ptr<Canvas> canvas_;
    std::vector<Band> bands_;
    float scale_ = 1;
    float originY_ = 0;
    // Where shapes drawn about their own origin go, and at what size ("origin x y zoom").
    float placeX_ = 0, placeY_ = 0, zoom_ = 1;
    std::string where_;
    std::string error_;
    bool bad_ = false;
};

// A number, or a small sum such as 100-2 or 294/2+1 (macros pass sizes in and work from them).
// The largest number a recipe may give or work out, either way.
constexpr float kLargestNumber = 1.0e6f;

bool Evaluate(const char*& p, float& out, int depth);

bool Factor(const char*& p, float& out, int depth)
{
    if (*p == '(') {
        ++p;
        if (!Evaluate(p, out, depth + 1) || *p != ')')
            return false;
        ++p;
        return true;
    }
    if (*p == '-') {
        ++p;
        if (!Factor(p, out, depth))
            return false;
        out = -out;
        return true;
    }
    char* end = nullptr;
    out = std::strtof(p, &end);
    if (end == p)
        return false;
    p = end;
    return true;
}

bool Term(const char*& p, float& out, int depth)
{
    if (!Factor(p, out, depth))
        return false;
    while (*p == '*' || *p == '/') {
        const char op = *p++;
        float rhs;
        if (!Factor(p, rhs, depth))
            return false;
        out = op == '*' ? out * rhs : out / rhs;
    }
    return true;
}

bool Evaluate(const char*& p, float& out, int depth)
{
    if (depth > 8 || !Term(p, out, depth))
        return false;
    while (*p == '+' || *p == '-') {
        const char op = *p++;
        float rhs;
        if (!Term(p, rhs, depth))
            return false;
        out = op == '+' ? out + rhs : out - rhs;
    }
    return true;
}

float Painter::Num(const std::string& word)
{
    const char* end = word.c_str();
    float v = 0;
    if (word.empty() || !Evaluate(end, v, 0) || *end != '\0') {
        if (!bad_)
            Fail("not a number: " + word);
        bad_ = true;
        return 0;
    }
    // Sizes, places, colours' parts and seeds alike stay far inside what the painting's
    // whole-number arithmetic holds.
    if (!(std::fabs(v) <= kLargestNumber)) {
        if (!bad_)
            Fail("a number beyond a million: " + word);
        bad_ = true;
        return 0;
    }
    return v;
}

// More octaves than this add nothing a picture shows: each weighs half the one before.
constexpr int kMostOctaves = 128;

int Painter::Octaves(const Words& w, size_t index, int fallback)
{
    const float octaves = Opt(w, index, static_cast<float>(fallback));
    if (!(octaves >= 1 && octaves <= kMostOctaves)) {
        if (!bad_)
            Fail("octaves are 1 to " + std::to_string(kMostOctaves) + ", not " + w[index]);
        bad_ = true;
        return 1;
    }
    return static_cast<int>(octaves);
}

float Painter::Cell(const std::string& word)
{
    const float cell = Len(word);
    if (!(cell > 0)) {
        if (!bad_)
            Fail("a noise cell must be above 0, not " + word);
        bad_ = true;
        return 1;
    }
    return cell;
}

Colour Painter::Col(const std::string& word)
{
    std::string value = word;
    for (int hops = 0; hops < 8 && value[0] != '#'; ++hops) {
        const auto found = recipe_.colours.find(value);
        if (found == recipe_.colours.end())
            break;
        value = found->second;
    }
    unsigned v = 0;
    if (value.size() != 7 || value[0] != '#' || std::sscanf(value.c_str() + 1, "%6x", &v) != 1) {
        if (!bad_)
            Fail("not a colour: " + word);
        bad_ = true;
        return {};
    }
    return {static_cast<float>(v >> 16 & 0xFF), static_cast<float>(v >> 8 & 0xFF),
            static_cast<float>(v & 0xFF)};
}

void Painter::Bounds(float x, float y, float w, float h, int& x0, int& y0, int& x1, int& y1) const
{
    x0 = std::max(canvas_->ClipLeft(), static_cast<int>(std::lround(x)));
    y0 = std::max(canvas_->ClipTop(), static_cast<int>(std::lround(y)));
    x1 = std::min(canvas_->ClipRight(), static_cast<int>(std::lround(x + w)));
    y1 = std::min(canvas_->ClipBottom(), static_cast<int>(std::lround(y + h)));
}

void Painter::Polygon(const std::vector<float>& p, const Colour& c, float alpha)
{
    const size_t n = p.size() / 2;
    float minX = p[0], maxX = p[0], minY = p[1], maxY = p[1];
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, p[2 * i]);
        maxX = std::max(maxX, p[2 * i]);
        minY = std::min(minY, p[2 * i + 1]);
        maxY = std::max(maxY, p[2 * i + 1]);
    }
    int x0, y0, x1, y1;
    Bounds(std::floor(minX), std::floor(minY), std::ceil(maxX) - std::floor(minX) + 1,
           std::ceil(maxY) - std::floor(minY) + 1, x0, y0, x1, y1);
    constexpr int kSub = 4;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const float px = x + (sx + 0.5f) / kSub, py = y + (sy + 0.5f) / kSub;
                    bool in = false;
                    for (size_t i = 0, j = n - 1; i < n; j = i++) {
                        const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
                        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                            in = !in;
                    }
                    inside += in;
                }
            if (inside)
                canvas_->Blend(x, y, c, alpha * inside / (kSub * kSub));
        }
}

bool Painter::Text(const Words& w)
{
    // text x y face size colour align "words" [key value]...
    if (!Need(w, 7))
        return false;
    const float x = X(w[1]), y = Y(w[2]), size = Len(w[4]);
    const Colour colour = Col(w[5]);
    const std::string& align = w[6];
    float tracking = 0, alpha = 1, shadowDx = 0, shadowDy = 0, shadowAlpha = 0, shadowBlur = 0,
          outlineWidth = 0;
    float glowRadius = 0, glowAlpha = 0;
    Colour shadow, outline, bottom = colour, glow;
    bool hasOutline = false;
    for (size_t i = 8; i + 1 < w.size(); i += 2) {
        const std::string& key = w[i];
        const std::string& value = w[i + 1];
        if (key == "tracking")
            tracking = Len(value);
        else if (key == "alpha")
            alpha = Num(value);
        else if (key == "shadow") {
            shadow = Col(value);
            shadowAlpha = shadowAlpha > 0 ? shadowAlpha : 0.8f;
        } else if (key == "shadowdx")
            shadowDx = Len(value);
        else if (key == "shadowdy")
            shadowDy = Len(value);
        else if (key == "shadowblur")
            shadowBlur = Len(value);
        else if (key == "shadowalpha")
            shadowAlpha = Num(value);
        else if (key == "outline") {
            outline = Col(value);
            hasOutline = true;
        } else if (key == "outlinewidth")
            outlineWidth = Len(value);
        else if (key == "bottom")
            bottom = Col(value);
        else if (key == "glow")
            glow = Col(value);
        else if (key == "glowradius")
            glowRadius = Len(value);
        else if (key == "glowalpha")
            glowAlpha = Num(value);
        else
            return Fail("unknown text option " + key);
    }
    if (bad_)
        return false;
    const float pad = std::ceil(std::max({shadowBlur * 3, outlineWidth, glowRadius * 3}) +
                                std::max(std::fabs(shadowDx), std::fabs(shadowDy)) + 2);
    if (!(pad >= 0 && pad <= kMostTextPadding))
        return Fail("the text's shadow, outline or glow reaches beyond any picture");
    // Growing the letters costs the square of the reach at every pixel of the text's box, so a
    // reach far past any lettering's would keep the tool busy for minutes.
    if (!(outlineWidth <= kMostTextGrowth && glowRadius <= kMostTextGrowth))
        return Fail("the text's outline and glow reach at most " + std::to_string(kMostTextGrowth) +
                    " pixels");
    const int padding = static_cast<int>(pad);
    TextMask mask;
    if (!RenderTextMask(fonts_, w[3], size, tracking, w[7], padding, mask, error_))
        return Fail(error_);
    float left = x;
    if (align == "centre")
        left = x - mask.advance / 2.0f;
    else if (align == "right")
        left = x - mask.advance;
    else if (align != "left")
        return Fail("align is left, centre or right");
    const int ox = static_cast<int>(std::lround(left)) - mask.penStart;
    const int oy = static_cast<int>(std::lround(y)) - mask.baseline;
    auto stamp = [&](const TextMask& m, int dx, int dy, const Colour& top, const Colour& low, float a) {
        // The vertical blend runs over the letters' cap height, so gradients read on every line.
        const float capTop = mask.baseline - size * 0.72f;
        for (int my = 0; my < m.height; ++my) {
            const float t = std::clamp((my - capTop) / (size * 0.72f), 0.0f, 1.0f);
            const Colour c{top.r + (low.r - top.r) * t, top.g + (low.g - top.g) * t,
                           top.b + (low.b - top.b) * t};
            for (int mx = 0; mx < m.width; ++mx) {
                const float cov = m.At(mx, my);
                if (cov > 0)
                    canvas_->Blend(ox + mx + dx, oy + my + dy, c, cov * a);
            }
        }
    };
    if (glowAlpha > 0) {
        TextMask g = mask;
        DilateMask(g, glowRadius);
        BlurMask(g, static_cast<int>(std::ceil(glowRadius)));
        stamp(g, 0, 0, glow, glow, glowAlpha * alpha);
    }
    if (shadowAlpha > 0) {
        TextMask s = mask;
        if (hasOutline)
            DilateMask(s, outlineWidth);
        BlurMask(s, static_cast<int>(std::lround(shadowBlur)));
        stamp(s, static_cast<int>(std::lround(shadowDx)), static_cast<int>(std::lround(shadowDy)), shadow,
              shadow, shadowAlpha * alpha);
    }
    if (hasOutline) {
        TextMask o = mask;
        DilateMask(o, outlineWidth);
        stamp(o, 0, 0, outline, outline, alpha);
    }
    stamp(mask, 0, 0, colour, bottom, alpha);
    return true;
}

void Painter::FrameTile(const Words& w)
{
    const std::string& side = w[1];
    // Optional grain on the frame: noise AMOUNT CELL SEED DEPTH. It repeats every tile in both
    // directions, so edges and corners join wherever they meet.
    float amount = 0, cell = 4, until = 0;
    uint32_t seed = 0;
    if (w.size() >= 7 && w[2] == "noise") {
        amount = Num(w[3]);
        cell = std::max(1.0f, Num(w[4]));
        seed = Seed(w[5]);
        until = Num(w[6]);
    }
    // Each pixel's depth from the frame's outer edge, and whether the face it lies on catches the
    // light (top and left) or not (bottom and right). Corners are mitred along the diagonal.
    const int x0 = canvas_->ClipLeft(), y0 = canvas_->ClipTop();
    const int width = canvas_->ClipRight() - x0, h = canvas_->ClipBottom() - y0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < width; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float top = fy, bottom = h - fy, left = fx, right = width - fx;
            float depth;
            bool lit;
            if (side == "top") {
                depth = top;
                lit = true;
            } else if (side == "bottom") {
                depth = bottom;
                lit = false;
            } else if (side == "left") {
                depth = left;
                lit = true;
            } else if (side == "right") {
                depth = right;
                lit = false;
            } else if (side == "topleft") {
                depth = std::min(top, left);
                lit = true;
            } else if (side == "topright") {
                depth = std::min(top, right);
                lit = top < right;
            } else if (side == "bottomleft") {
                depth = std::min(bottom, left);
                lit = left < bottom;
            } else {
                depth = std::min(bottom, right);
                lit = false;
            }
            for (const Band& band : bands_)
                if (depth >= band.from && depth < band.to) {
                    canvas_->Blend(x0 + x, y0 + y, lit ? band.lit : band.shaded, 1);
                    break;
                }
            if (amount > 0 && depth < until) {
                const int px = std::max(1, static_cast<int>(std::lround(width / cell)));
                const int py = std::max(1, static_cast<int>(std::lround(h / cell)));
                const float n = FractalNoise(fx / cell, fy / cell, seed, 2, px, py);
                canvas_->Shade(x0 + x, y0 + y, 1 + amount * (n - 0.5f) * 2);
            }
        }
}

bool Painter::Line(const RecipeLine& line)
{
    where_ = line.where;
    const Words& w = line.words;
    const std::string& op = w[0];
    if (op == "size") {
        if (!Need(w, 2))
            return false;
        header_.width = static_cast<int>(Num(w[1]));
        header_.height = static_cast<int>(Num(w[2]));
        if (header_.width < 1 || header_.height < 1 || header_.width > 4096 || header_.height > 4096)
            return Fail("size out of range");
        canvas_ = std::make_unique<Canvas>(header_.width, header_.height);
        return true;
    }
    if (op == "frames") {
        header_.frames = Need(w, 1) ? static_cast<int>(Num(w[1])) : 0;
        return header_.frames >= 1 || Fail("frames must be 1 or more");
    }
    if (op == "kind") {
        header_.kind = Need(w, 1) ? w[1] : "";
        return header_.kind == "plain" || header_.kind == "texture" || header_.kind == "blackkey" ||
               header_.kind == "magentakey" || Fail("kind is plain, texture, blackkey or magentakey");
    }
    if (op == "scale") {
        scale_ = Need(w, 1) ? Num(w[1]) : 1;
        return !bad_;
    }
    if (op == "origin") {
        if (!Need(w, 2))
            return false;
        placeX_ = Num(w[1]);
        placeY_ = Num(w[2]);
        zoom_ = Opt(w, 3, 1);
        return !bad_;
    }
    if (op == "texture-layout" || op == "texture-region" || op == "layout" || op == "region")
        return LayoutLine(w);
    if (op == "band") {
        if (!Need(w, 4))
            return false;
        bands_.push_back({Num(w[1]), Num(w[2]), Col(w[3]), Col(w[4])});
        return !bad_;
    }
    if (!canvas_)
        return Fail("size must come first");
    if (header_.height % header_.frames != 0)
        return Fail("the height is not a whole number of frames");
    const int frameHeight = header_.height / header_.frames;
    if (op == "frame") {
        const int k = Need(w, 1) ? static_cast<int>(Num(w[1])) : -1;
        if (k < 0 || k >= header_.frames)
            return Fail("no such frame");
        originY_ = static_cast<float>(k * frameHeight);
        canvas_->SetClip(0, k * frameHeight, header_.width, (k + 1) * frameHeight);
        return true;
    }
    int x0, y0, x1, y1;
    if (op == "fill") {
        if (!Need(w, 1))
            return false;
        const Colour c = Col(w[1]);
        for (int y = canvas_->ClipTop(); y < canvas_->ClipBottom(); ++y)
            for (int x = canvas_->ClipLeft(); x < canvas_->ClipRight(); ++x)
                canvas_->Blend(x, y, c, 1);
        return !bad_;
    }
    if (op == "rect") {
        if (!Need(w, 5))
            return false;
        Bounds(X(w[1]), Y(w[2]), Len(w[3]), Len(w[4]), x0, y0, x1, y1);
        const Colour c = Col(w[5]);
        const float a = Opt(w, 6, 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                canvas_->Blend(x, y, c, a);
        return !bad_;
    }
    if (op == "gradient") {
        // gradient x y w h from to [v|h] [alpha]
        if (!Need(w, 6))
            return false;
        Bounds(X(w[1]), Y(w[2]), Len(w[3]), Len(w[4]), x0, y0, x1, y1);
        const Colour a = Col(w[5]), b = Col(w[6]);
        const bool horizontal = w.size() > 7 && w[7] == "h";
        const float alpha = Opt(w, 8, 1);
        const float start = horizontal ? X(w[1]) : Y(w[2]);
        const float span = std::max(1.0f, horizontal ? Len(w[3]) : Len(w[4]));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float t = std::clamp(((horizontal ? x : y) + 0.5f - start) / span, 0.0f, 1.0f);
                canvas_->Blend(x, y, {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t},
                               alpha);
            }
        return !bad_;
    }
    if (op == "fade") {
        // fade x y w h colour alphaTop alphaBottom: a wash that thins out downwards
        if (!Need(w, 7))
            return false;
        const float y = Y(w[2]), height = std::max(1.0f, Len(w[4]));
        Bounds(X(w[1]), y, Len(w[3]), height, x0, y0, x1, y1);
        const Colour c = Col(w[5]);
        const float a0 = Num(w[6]), a1 = Num(w[7]);
        for (int py = y0; py < y1; ++py) {
            const float t = std::clamp((py + 0.5f - y) / height, 0.0f, 1.0f);
            for (int px = x0; px < x1; ++px)
                canvas_->Blend(px, py, c, a0 + (a1 - a0) * t);
        }
        return !bad_;
    }
    if (op == "bevel" || op == "border") {
        // bevel x y w h light dark thickness [alpha]; border x y w h colour thickness [alpha]
        const bool bevel = op == "bevel";
        if (!Need(w, bevel ? 7 : 6))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]);
        const Colour light = Col(w[5]), dark = bevel ? Col(w[6]) : light;
        const int t = static_cast<int>(std::lround(Len(w[bevel ? 7 : 6])));
        const float alpha = Opt(w, bevel ? 8 : 7, 1);
        Bounds(x, y, width, height, x0, y0, x1, y1);
        const int L = static_cast<int>(std::lround(x)), T = static_cast<int>(std::lround(y));
        const int R = static_cast<int>(std::lround(x + width)), B = static_cast<int>(std::lround(y + height));
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                const int dl = px - L, dt = py - T, dr = R - 1 - px, db = B - 1 - py;
                const int d = std::min({dl, dt, dr, db});
                if (d >= t)
                    continue;
                // Lit when the nearest edge is the top or left one (ties on the diagonal split).
                const bool lit = std::min(dl, dt) <= std::min(dr, db) && !(dl > dr && dt >= db);
                canvas_->Blend(px, py, lit ? light : dark, alpha);
            }
        return !bad_;
    }
    if (op == "noise" || op == "grain") {
        // noise x y w h amount cell seed [octaves] [tile]; grain x y w h amount seed
        const bool grain = op == "grain";
        if (!Need(w, grain ? 6 : 7))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]);
        const float amount = Num(w[5]);
        Bounds(x, y, width, height, x0, y0, x1, y1);
        const float cell = grain ? 1 : std::max(0.5f, Len(w[6]));
        const uint32_t seed = Seed(w[grain ? 6 : 7]);
        const int octaves = grain ? 1 : Octaves(w, 8, 4);
        const bool tile = w.size() > 9 && w[9] == "tile";
        const int px = tile ? std::max(1, static_cast<int>(std::lround(width / cell))) : 0;
        const int py = tile ? std::max(1, static_cast<int>(std::lround(height / cell))) : 0;
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                const float lx = xx - x, ly = yy - y;
                const float n = grain ? HashUnit(static_cast<uint32_t>(xx), static_cast<uint32_t>(yy), seed)
                                      : FractalNoise(lx / cell, ly / cell, seed, octaves, px, py);
                canvas_->Shade(xx, yy, 1 + amount * (n - 0.5f) * 2);
            }
        return !bad_;
    }
    if (op == "poly") {
        // poly colour alpha x1 y1 x2 y2 ...
        if (!Need(w, 8) || (w.size() - 3) % 2 != 0)
            return Fail("poly takes a colour, an alpha and three points or more");
        std::vector<float> points;
        for (size_t i = 3; i + 1 < w.size(); i += 2) {
            points.push_back(X(w[i]));
            points.push_back(Y(w[i + 1]));
        }
        Polygon(points, Col(w[1]), Num(w[2]));
        return !bad_;
    }
    if (op == "ellipse" || op == "glow") {
        // ellipse cx cy rx ry colour [alpha]; glow is the same with a soft edge fading outwards
        if (!Need(w, 5))
            return false;
        const float cx = X(w[1]), cy = Y(w[2]), rx = Len(w[3]), ry = Len(w[4]);
        const Colour c = Col(w[5]);
        const float alpha = Opt(w, 6, 1);
        Bounds(cx - rx - 1, cy - ry - 1, 2 * rx + 3, 2 * ry + 3, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                const float d = std::sqrt(dx * dx + dy * dy);
                float cover;
                if (op == "glow") {
                    const float t = std::max(0.0f, 1 - d * d);
                    cover = t * t;
                } else {
                    cover = std::clamp((1 - d) * std::min(rx, ry) + 0.5f, 0.0f, 1.0f);
                }
                canvas_->Blend(x, y, c, cover * alpha);
            }
        return !bad_;
    }
    if (op == "rivet") {
        // rivet cx cy r light dark: a domed head lit from the top left, with a soft shadow
        if (!Need(w, 5))
            return false;
        const float cx = X(w[1]), cy = Y(w[2]), r = Len(w[3]);
        const Colour light = Col(w[4]), dark = Col(w[5]);
        Bounds(cx - r - 2, cy - r - 2, 2 * r + 5, 2 * r + 5, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                const float sd = std::sqrt((dx - 1) * (dx - 1) + (dy - 1) * (dy - 1));
                canvas_->Blend(x, y, {0, 0, 0}, std::clamp(r + 1 - sd, 0.0f, 1.0f) * 0.45f);
                const float d = std::sqrt(dx * dx + dy * dy);
                const float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
                const float t = std::clamp(0.5f + (dx + dy) / (2.8f * r), 0.0f, 1.0f);
                canvas_->Blend(x, y,
                               {light.r + (dark.r - light.r) * t, light.g + (dark.g - light.g) * t,
                                light.b + (dark.b - light.b) * t},
                               cover);
            }
        return !bad_;
    }
    if (op == "ridge") {
        // ridge x0 x1 y amplitude cell seed colour [octaves] [alpha] [edge]: land below a noisy
        // skyline; with an edge width the skyline settles to the base line over that many pixels at
        // each end, so pictures laid side by side meet at the same height
        if (!Need(w, 7))
            return false;
        const float left = X(w[1]), right = X(w[2]), base = Y(w[3]), amp = Len(w[4]), cell = Cell(w[5]);
        const uint32_t seed = Seed(w[6]);
        const Colour c = Col(w[7]);
        const int octaves = Octaves(w, 8, 5);
        const float alpha = Opt(w, 9, 1);
        const float edge = Opt(w, 10, 0);
        Bounds(left, canvas_->ClipTop(), right - left, canvas_->ClipBottom(), x0, y0, x1, y1);
        for (int x = x0; x < x1; ++x) {
            float settle = 1;
            if (edge > 0) {
                const float e = std::clamp(std::min(x + 0.5f - left, right - (x + 0.5f)) / edge, 0.0f, 1.0f);
                settle = e * e * (3 - 2 * e);
            }
            const float top =
                base - amp * settle * (FractalNoise((x + 0.5f) / cell, 0.5f, seed, octaves, 0, 0) - 0.5f) * 2;
            for (int y = y0; y < y1; ++y)
                canvas_->Blend(x, y, c, std::clamp(y + 1.0f - top, 0.0f, 1.0f) * alpha);
        }
        return !bad_;
    }
    if (op == "clouds") {
        // clouds x y w h colour alpha cell seed threshold [octaves] [stretch] [edge]: with an edge
        // width the clouds also thin out over that many pixels at the band's left and right ends
        if (!Need(w, 9))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]);
        const Colour c = Col(w[5]);
        const float alpha = Num(w[6]), cell = Cell(w[7]), threshold = Num(w[9]);
        const uint32_t seed = Seed(w[8]);
        const int octaves = Octaves(w, 10, 5);
        const float stretch = Opt(w, 11, 3);
        if (!(stretch > 0) && !bad_)
            return Fail("the clouds' stretch must be above 0, not " + w[11]);
        const float edge = Opt(w, 12, 0);
        Bounds(x, y, width, height, x0, y0, x1, y1);
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                const float n =
                    FractalNoise((xx - x) / (cell * stretch), (yy - y) / cell, seed, octaves, 0, 0);
                // Clouds thin out towards the top and bottom of their band.
                const float v = (yy + 0.5f - y) / height;
                const float fade = std::sin(std::clamp(v, 0.0f, 1.0f) * 3.14159265f);
                float cover = std::clamp((n - threshold) / (1 - threshold) * 2.5f, 0.0f, 1.0f) * fade;
                if (edge > 0) {
                    const float inside = std::min(xx + 0.5f - x, x + width - (xx + 0.5f));
                    const float e = std::clamp(inside / edge, 0.0f, 1.0f);
                    cover *= e * e * (3 - 2 * e);
                }
                canvas_->Blend(xx, yy, c, cover * alpha);
            }
        return !bad_;
    }
    if (op == "patches") {
        // patches x y w h colour alpha cell seed threshold [octaves]: soft patches of a colour that
        // repeat without a seam over the rectangle, for ground that tiles
        if (!Need(w, 9))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]);
        const Colour c = Col(w[5]);
        const float alpha = Num(w[6]), cell = std::max(1.0f, Len(w[7])), threshold = Num(w[9]);
        const uint32_t seed = Seed(w[8]);
        const int octaves = Octaves(w, 10, 3);
        const int px = std::max(1, static_cast<int>(std::lround(width / cell)));
        const int py = std::max(1, static_cast<int>(std::lround(height / cell)));
        Bounds(x, y, width, height, x0, y0, x1, y1);
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                const float n = FractalNoise((xx - x) / cell, (yy - y) / cell, seed, octaves, px, py);
                const float cover =
                    std::clamp((n - threshold) / std::max(1 - threshold, 0.01f) * 2.5f, 0.0f, 1.0f);
                canvas_->Blend(xx, yy, c, cover * alpha);
            }
        return !bad_;
    }
    if (op == "shapemask") {
        // shapemask base|feature|corner shape colour alpha seed [ragged] [outside]: the ten-by-ten
        // mask that paints a map cell's 2-m ground, stretched over the whole picture (its row 0 at
        // the top), its edges roughened by up to ragged of a mask cell; with outside, the colour
        // goes where the mask does not paint
        if (!Need(w, 5))
            return false;
        const std::string& family = w[1];
        const int shape = static_cast<int>(Num(w[2]));
        const Colour c = Col(w[3]);
        const float alpha = Num(w[4]);
        const uint32_t seed = Seed(w[5]);
        const float ragged = Opt(w, 6, 0.0f);
        const bool outside = w.size() > 7 && w[7] == "outside";
        if (family != "base" && family != "feature" && family != "corner")
            return Fail("shapemask family is base, feature or corner");
        if ((family == "base" && (shape < 0 || shape >= kBaseShapeCount)) ||
            (family == "feature" && (shape < 0 || shape >= kFeatureShapeCount)))
            return Fail("no such shape");
        const int W = canvas_->Width(), H = canvas_->Height();
        for (int yy = 0; yy < H; ++yy)
            for (int xx = 0; xx < W; ++xx) {
                float fx = (xx + 0.5f) * 10.0f / W, fy = (yy + 0.5f) * 10.0f / H;
                if (ragged > 0) {
                    fx += ragged * (FractalNoise(xx / 3.0f, yy / 3.0f, seed, 2, 0, 0) - 0.5f) * 2;
                    fy += ragged * (FractalNoise(xx / 3.0f, yy / 3.0f, seed + 101, 2, 0, 0) - 0.5f) * 2;
                }
                const int column = std::clamp(static_cast<int>(fx), 0, 9);
                const int row = std::clamp(static_cast<int>(fy), 0, 9);
                const bool in = family == "base"      ? BaseMaskAt(shape, row, column)
                                : family == "feature" ? FeatureMaskAt(shape, row, column)
                                                      : CornerMaskAt(row, column);
                if (in != outside)
                    canvas_->Blend(xx, yy, c, alpha);
            }
        return !bad_;
    }
    if (op == "keyout") {
        // keyout colour: every pixel still exactly the colour becomes the see-through magenta, so a
        // cut-out shape drawn over a background of its own darkest colour has no pink fringe
        if (!Need(w, 1))
            return false;
        const Colour key = Col(w[1]);
        const Colour magenta = Col("#ff00ff");
        for (int yy = 0; yy < canvas_->Height(); ++yy)
            for (int xx = 0; xx < canvas_->Width(); ++xx) {
                Colour& p = canvas_->At(xx, yy);
                if (std::fabs(p.r - key.r) < 1e-4f && std::fabs(p.g - key.g) < 1e-4f &&
                    std::fabs(p.b - key.b) < 1e-4f)
                    p = magenta;
            }
        return !bad_;
    }
    if (op == "softkey") {
        // softkey key body seed [gain] [softness]: for a soft shape (smoke, haze) painted over its key
        // colour.
        // Textures carry only one bit of alpha, so a shape cut out with keyout keeps a hard rim
        // wherever its faint edge is still a shade off the key. Here each pixel's cover is read
        // back from how far it lies from the key towards the body colour (to the power of the
        // softness, which widens the fading edge, then times the gain), the
        // key's share is taken out of its colour so the edge keeps the body's own shade (no dark or
        // light fringe), and the cover becomes a scatter of kept and see-through texels, dense
        // inside and thinning out to nothing, which the texture filter turns into a ragged, fading
        // edge. Colours are then spread over the texture's 5-bit steps by the same scatter, so a
        // smooth shading does not break into rings.
        if (!Need(w, 3))
            return false;
        const Colour key = Col(w[1]), body = Col(w[2]);
        const uint32_t seed = Seed(w[3]);
        const float gain = Opt(w, 4, 1), softness = Opt(w, 5, 1);
        if (!(gain > 0) && !bad_)
            return Fail("the softkey's gain must be above 0, not " + w[4]);
        if (!(softness > 0) && !bad_)
            return Fail("the softkey's softness must be above 0, not " + w[5]);
        const float span =
            std::max({std::fabs(body.r - key.r), std::fabs(body.g - key.g), std::fabs(body.b - key.b)});
        if (!(span > 0) && !bad_)
            return Fail("the softkey's body colour must differ from its key");
        if (bad_)
            return false;
        const Colour magenta = Col("#ff00ff");
        // One 5-bit step, dithered: the texture keeps the top five bits of each 8-bit channel.
        const auto step = [](float v, float d) {
            const int q = std::clamp(static_cast<int>(std::floor(v / 8.0f + d)), 0, 31);
            return static_cast<float>(q * 8 + 4);
        };
        for (int yy = 0; yy < canvas_->Height(); ++yy)
            for (int xx = 0; xx < canvas_->Width(); ++xx) {
                Colour& p = canvas_->At(xx, yy);
                const float off =
                    std::max({std::fabs(p.r - key.r), std::fabs(p.g - key.g), std::fabs(p.b - key.b)});
                const float share = off / span;
                const float cover = std::min(1.0f, std::pow(share, softness) * gain);
                // Mostly fine scatter, with a coarser lumpy share so the edge breaks into wisps.
                const auto ux = static_cast<uint32_t>(xx), uy = static_cast<uint32_t>(yy);
                const float threshold = 0.7f * HashUnit(ux, uy, seed) +
                                        0.3f * FractalNoise(xx / 4.0f, yy / 4.0f, seed + 7, 2, 0, 0);
                if (!(cover > 0) || cover < threshold) {
                    p = magenta;
                    continue;
                }
                // Lifted by its share of the body, the fringe keeps the shade the body has where it
                // turns solid, so there is no step in shade where the scatter begins.
                const float lift = std::min(1.0f, share * gain);
                const float r = key.r + (p.r - key.r) / lift;
                const float g = key.g + (p.g - key.g) / lift;
                const float b = key.b + (p.b - key.b) / lift;
                const float d = HashUnit(ux, uy, seed + 13);
                p = {step(std::clamp(r, 0.0f, 255.0f), d), step(std::clamp(g, 0.0f, 255.0f), d),
                     step(std::clamp(b, 0.0f, 255.0f), d)};
            }
        return !bad_;
    }
    if (op == "roundcut") {
        // roundcut inset radius colour: everything outside a rounded rectangle inset from the frame
        // is painted over, hard-edged, so that a key colour leaves no blended fringe; a picture
        // that needs smooth corners is painted large and scaled down
        if (!Need(w, 3))
            return false;
        const float inset = Len(w[1]), radius = Len(w[2]);
        const Colour c = Col(w[3]);
        const float left = canvas_->ClipLeft() + inset, right = canvas_->ClipRight() - inset;
        const float top = canvas_->ClipTop() + inset, bottom = canvas_->ClipBottom() - inset;
        for (int y = canvas_->ClipTop(); y < canvas_->ClipBottom(); ++y)
            for (int x = canvas_->ClipLeft(); x < canvas_->ClipRight(); ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                // Distance beyond the corner circle's centre on each axis; 0 along the straight edges.
                const float dx = std::max({left + radius - px, px - (right - radius), 0.0f});
                const float dy = std::max({top + radius - py, py - (bottom - radius), 0.0f});
                const bool outside = px < left || px >= right || py < top || py >= bottom ||
                                     dx * dx + dy * dy > radius * radius;
                if (outside)
                    canvas_->Blend(x, y, c, 1);
            }
        return !bad_;
    }
    if (op == "flip") {
        // flip: the picture upside down within the current frame, for textures that a model's
        // coordinates read from the bottom row up, so their recipes can be drawn the right way up
        const int top = canvas_->ClipTop(), bottom = canvas_->ClipBottom();
        for (int y = top, z = bottom - 1; y < z; ++y, --z)
            for (int x = 0; x < canvas_->Width(); ++x)
                std::swap(canvas_->At(x, y), canvas_->At(x, z));
        return !bad_;
    }
    if (op == "vignette") {
        // vignette strength: darkens towards the corners of the frame
        const float strength = Need(w, 1) ? Num(w[1]) : 0;
        const float cx = (canvas_->ClipLeft() + canvas_->ClipRight()) / 2.0f;
        const float cy = (canvas_->ClipTop() + canvas_->ClipBottom()) / 2.0f;
        const float hw = (canvas_->ClipRight() - canvas_->ClipLeft()) / 2.0f;
        const float hh = (canvas_->ClipBottom() - canvas_->ClipTop()) / 2.0f;
        for (int y = canvas_->ClipTop(); y < canvas_->ClipBottom(); ++y)
            for (int x = canvas_->ClipLeft(); x < canvas_->ClipRight(); ++x) {
                const float dx = (x + 0.5f - cx) / hw, dy = (y + 0.5f - cy) / hh;
                canvas_->Shade(x, y, 1 - strength * std::min(1.0f, (dx * dx + dy * dy) * 0.5f));
            }
        return !bad_;
    }
    if (op == "stars") {
        // stars x y w h count seed colour
        if (!Need(w, 7))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]);
        const int count = static_cast<int>(Num(w[5]));
        const uint32_t seed = Seed(w[6]);
        const Colour c = Col(w[7]);
        for (int i = 0; i < count; ++i) {
            const float sx = x + HashUnit(static_cast<uint32_t>(i), 1, seed) * width;
            const float sy = y + HashUnit(static_cast<uint32_t>(i), 2, seed) * height;
            const float bright = 0.25f + 0.75f * HashUnit(static_cast<uint32_t>(i), 3, seed);
            // Fainter towards the bottom of the band, where the sky is lighter.
            const float fade = 1 - (sy - y) / height;
            canvas_->Blend(static_cast<int>(sx), static_cast<int>(sy), c, bright * fade);
        }
        return !bad_;
    }
    if (op == "line") {
        // line x1 y1 x2 y2 colour width [alpha]
        if (!Need(w, 6))
            return false;
        const float ax = X(w[1]), ay = Y(w[2]), bx = X(w[3]), by = Y(w[4]);
        const Colour c = Col(w[5]);
        const float half = Len(w[6]) / 2, alpha = Opt(w, 7, 1);
        Bounds(std::min(ax, bx) - half - 1, std::min(ay, by) - half - 1, std::fabs(bx - ax) + 2 * half + 3,
               std::fabs(by - ay) + 2 * half + 3, x0, y0, x1, y1);
        const float lx = bx - ax, ly = by - ay, len2 = std::max(1e-6f, lx * lx + ly * ly);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float px = x + 0.5f - ax, py = y + 0.5f - ay;
                const float t = std::clamp((px * lx + py * ly) / len2, 0.0f, 1.0f);
                const float dx = px - t * lx, dy = py - t * ly;
                const float d = std::sqrt(dx * dx + dy * dy);
                canvas_->Blend(x, y, c, std::clamp(half + 0.5f - d, 0.0f, 1.0f) * alpha);
            }
        return !bad_;
    }
    if (op == "contours") {
        // contours x y w h cell seed levels colour alpha: height lines of a noise landscape
        if (!Need(w, 9))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]), cell = Cell(w[5]);
        const uint32_t seed = Seed(w[6]);
        const float levels = Num(w[7]);
        const Colour c = Col(w[8]);
        const float alpha = Num(w[9]);
        Bounds(x, y, width, height, x0, y0, x1, y1);
        auto h = [&](float px, float py) {
            return FractalNoise(px / cell, py / cell, seed, 4, 0, 0) * levels;
        };
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                const float lx = xx + 0.5f - x, ly = yy + 0.5f - y;
                const float v = h(lx, ly);
                const float gx = h(lx + 0.5f, ly) - h(lx - 0.5f, ly);
                const float gy = h(lx, ly + 0.5f) - h(lx, ly - 0.5f);
                const float slope = std::max(1e-4f, std::sqrt(gx * gx + gy * gy));
                const float frac = v - std::floor(v);
                const float dist = std::min(frac, 1 - frac) / slope; // pixels to the nearest line
                // Every fifth line is an index contour, drawn heavier.
                const bool index = static_cast<int>(std::lround(v)) % 5 == 0;
                const float width2 = index ? 1.1f : 0.6f;
                canvas_->Blend(xx, yy, c,
                               std::clamp(width2 - dist + 0.5f, 0.0f, 1.0f) * alpha * (index ? 1.0f : 0.7f));
            }
        return !bad_;
    }
    if (op == "grid") {
        // grid x y w h step colour alpha
        if (!Need(w, 7))
            return false;
        const float x = X(w[1]), y = Y(w[2]), width = Len(w[3]), height = Len(w[4]), step = Len(w[5]);
        const Colour c = Col(w[6]);
        const float alpha = Num(w[7]);
        Bounds(x, y, width, height, x0, y0, x1, y1);
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                const float fx = std::fmod(xx + 0.5f - x, step), fy = std::fmod(yy + 0.5f - y, step);
                if (fx < 1 || fy < 1)
                    canvas_->Blend(xx, yy, c, alpha);
            }
        return !bad_;
    }
    if (op == "text")
        return Text(w);
    if (op == "bitmapfont")
        return Need(w, 1) && BitmapFont(static_cast<int>(Num(w[1])));
    if (op == "pixels")
        return Need(w, 3) && Pixels(w);
    if (op == "frametile")
        return Need(w, 1) && (FrameTile(w), !bad_);
    return Fail("unknown picture step " + op);
}

// texture-layout FAMILY W H and texture-region FAMILY NAME X0 Y0 X1 Y1 declare the shared layout;
// "layout FAMILY" makes the picture a see-through texture of the family's size, and "region NAME"
// paints into that region alone, with coordinates from its top-left corner. Whatever no region
// covers stays see-through, so texture coordinates outside every region show up in the tests.
bool Painter::LayoutLine(const Words& w)
{
    const std::string& op = w[0];
    if (op == "texture-layout") {
        if (!Need(w, 3))
            return false;
        Layout& l = layouts_[w[1]];
        l.width = static_cast<int>(Num(w[2]));
        l.height = static_cast<int>(Num(w[3]));
        return !bad_;
    }
    if (op == "texture-region") {
        if (!Need(w, 6))
            return false;
        auto found = layouts_.find(w[1]);
        if (found == layouts_.end())
            return Fail("region of an undeclared layout " + w[1]);
        LayoutRegion r{w[2], static_cast<int>(Num(w[3])), static_cast<int>(Num(w[4])),
                       static_cast<int>(Num(w[5])), static_cast<int>(Num(w[6]))};
        if (r.x0 < 0 || r.y0 < 0 || r.x1 > found->second.width || r.y1 > found->second.height ||
            r.x0 >= r.x1 || r.y0 >= r.y1)
            return Fail("region " + w[2] + " lies outside its layout");
        found->second.regions.push_back(r);
        return !bad_;
    }
    if (op == "layout") {
        auto found = Need(w, 1) ? layouts_.find(w[1]) : layouts_.end();
        if (found == layouts_.end())
            return Fail("no such texture layout");
        layout_ = &found->second;
        header_.width = layout_->width;
        header_.height = layout_->height;
        header_.kind = "texture";
        canvas_ = std::make_unique<Canvas>(header_.width, header_.height);
        for (int y = 0; y < header_.height; ++y)
            for (int x = 0; x < header_.width; ++x)
                canvas_->At(x, y) = {255, 0, 255};
        return true;
    }
    // region NAME
    if (!layout_ || !Need(w, 1))
        return Fail("region needs a layout first");
    for (const LayoutRegion& r : layout_->regions)
        if (r.name == w[1]) {
            canvas_->SetClip(r.x0, r.y0, r.x1, r.y1);
            placeX_ = static_cast<float>(r.x0);
            placeY_ = static_cast<float>(r.y0);
            zoom_ = 1;
            return true;
        }
    return Fail("the layout has no region " + w[1]);
}

// bitmapfont n: the whole picture is font n of the 3-D display, exactly black or white.
bool Painter::BitmapFont(int font)
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    if (!PaintBitmapFont(font, fonts_, width, height, pixels, error))
        return Fail(error);
    if (width != header_.width || height != header_.height)
        return Fail("font " + std::to_string(font) + " is " + std::to_string(width) + " x " +
                    std::to_string(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[static_cast<size_t>(y) * width + x];
            canvas_->At(x, y) = {float(c >> 16 & 0xFF), float(c >> 8 & 0xFF), float(c & 0xFF)};
        }
    return true;
}

// pixels x y row...: one word a row of single-character colour names ('.' leaves the pixel), for
// small shapes that must keep hard edges.
bool Painter::Pixels(const Words& w)
{
    const int x0 = static_cast<int>(Num(w[1])), y0 = static_cast<int>(Num(w[2]));
    for (size_t row = 3; row < w.size(); ++row) {
        const int y = y0 + static_cast<int>(row - 3);
        for (size_t i = 0; i < w[row].size(); ++i) {
            const int x = x0 + static_cast<int>(i);
            if (w[row][i] == '.' || !canvas_->Inside(x, y))
                continue;
            canvas_->At(x, y) = Col(std::string(1, w[row][i]));
        }
    }
    return !bad_;
}

bool Painter::Run(std::vector<uint32_t>& pixels, std::string& error)
{
    for (const RecipeLine& line : recipe_.lines) {
        if (!Line(line) || bad_) {
            error = error_;
            return false;
        }
    }
    if (!canvas_) {
        error = RecipeStart(recipe_) + ": the recipe has no size";
        return false;
    }
    pixels = canvas_->ToRgb();
    if (header_.kind == "plain")
        for (uint32_t& p : pixels)
            p = AvoidDisplayWhite(p);
    return true;
}

} // namespace

uint32_t AvoidDisplayWhite(uint32_t rgb)
{
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    if (r >= 248 && g >= 252 && b >= 248)
        return 0xF7FBF7u;
    return rgb;
}

bool PaintPicture(const Recipe& recipe, const fs::path& fontFolder, PictureHeader& header,
                  std::vector<uint32_t>& pixels, std::string& error)
{
    Painter painter(recipe, fontFolder, header);
    return painter.Run(pixels, error);
}
