/*
 * Draws a battle as a flat top-down picture and writes it as a PNG. A canvas of 16-bit pixels
 * takes paint in layers, and a later layer overwrites what lies under it, so ground comes first,
 * then structures, flags, units and unit groups. World positions are in metres with y growing
 * upwards, while canvas rows grow downwards, so each layer flips y on its way to pixels. Drawing
 * beyond the border is harmless because the canvas drops such pixels, and the file is written once
 * all layers are done.
 */
#include "MapPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "battle/UnitGroup.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "map/MapStructure.h"
#include "support/PngWriter.h"
#include "units/Unit.h"

namespace {

// Channels are plain ints, so shading may push them past 255 for a while; they are brought back
// into range when a pixel is stored.
struct Rgb {
    int r, g, b;
};

// Blends from a at t = 0 to b at t = 1, dropping fractions. Ground {150, 175, 110} mixed with {40,
// 80, 255} at 0.12 gives {136, 163, 127}.
Rgb Mix(Rgb a, Rgb b, float t)
{
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

// The colour of a fine terrain type on the picture.
Rgb TypeColour(int32_t type)
{
    // Types that share a colour cannot be told apart on the picture. A type with neither a case
    // nor a range below falls through to pale green, so an unlisted number still draws.
    switch (type) {
    case 13:
    case 14:
        return {150, 120, 80};
    case 15:
        return {170, 145, 100};
    case 17:
        return {140, 140, 140};
    case 19:
        return {110, 140, 110};
    case 20:
    case 30:
        return {90, 150, 70};
    case 21:
    case 31:
        return {40, 100, 40};
    case 22:
    case 32:
        return {30, 80, 50};
    case 23:
    case 33:
        return {210, 190, 90};
    case 24:
    case 34:
        return {120, 140, 60};
    case 25:
    case 35:
    case 2:
    case 29:
        return {150, 140, 110};
    case 4:
        return {120, 110, 80};
    case 36:
        return {90, 80, 70};
    case 37:
        return {60, 100, 190};
    case 38:
        return {110, 150, 210};
    case 39:
        return {80, 120, 200};
    case 40:
        return {200, 220, 240};
    case 41:
    case 44:
        return {30, 70, 20};
    case 42:
        return {120, 110, 100};
    case 43:
        return {140, 100, 60};
    default:
        if (type >= 45 && type <= 50)
            return {110, 60, 50};
        if (type >= 51 && type <= 61)
            return {90, 70, 50};
        return {150, 175, 110};
    }
}

// Pixels are stored row by row from the top left, start black, and are packed as 5 bits red, 6
// green and 5 blue.
class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, 0) {}
    void Put(int x, int y, Rgb c)
    {
        // Shapes near the border rely on this test, since Box, Line and the callers do no clipping
        // of their own.
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        // Without the clamp a bright channel would spill into its neighbour's bits: a blue of 312
        // shifts down to 39, which needs six bits where five are kept. The gold {255, 210, 0}
        // packs to 0xFE80.
        const int r = std::clamp(c.r, 0, 255), g = std::clamp(c.g, 0, 255), b = std::clamp(c.b, 0, 255);
        pixels_[static_cast<size_t>(y) * w_ + x] =
            static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    // The side is 2 * half + 1 pixels, so half = 5 paints 11 by 11 around the centre.
    void Box(int x, int y, int half, Rgb c)
    {
        for (int i = -half; i <= half; ++i)
            for (int j = -half; j <= half; ++j)
                Put(x + i, y + j, c);
    }
    void Line(float x0, float y0, float x1, float y1, Rgb c)
    {
        // One step per pixel of the longer axis leaves no gaps: (0,0) to (10,4) takes 10 steps and
        // 11 points. The minimum of 1 keeps the division below valid when both ends coincide.
        const int steps = std::max(1, static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            Put(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
        }
    }
    bool Save(const std::string& path) const { return WritePng565(path, pixels_.data(), w_, h_, w_); }

  private:
    int w_, h_;
    std::vector<uint16_t> pixels_;
};

} // namespace

// Returns false when the battle has no battlefield, otherwise whatever saving the file reports.
bool WriteScenarioMapPicture(Battle& battle, const std::string& path)
{
    Battlefield* map = battle.GetBattlefield();
    if (!map)
        return false;
    // One pixel a fine cell (2 m), fewer on large maps.
    const int scale = std::max(1, (std::max(map->FineWidth(), map->FineHeight()) + 999) / 1000);
    // The scale is rounded up so that neither side exceeds 1000 pixels. A longer side of 2500 fine
    // cells gives scale 3 and 833 pixels; the division drops the one cell left over.
    const int w = map->FineWidth() / scale, h = map->FineHeight() / scale;
    const float metres = 2.0f * static_cast<float>(scale);
    Canvas canvas(w, h);
    // Row 0 is the top of the picture and holds the largest y. With h = 500 and 2 m a pixel, y = 1
    // lands on row 499.
    auto toPixel = [&](float x, float y, int& px, int& py) {
        px = static_cast<int>(x / metres);
        py = h - 1 - static_cast<int>(y / metres);
    };
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            // Sampling at the middle of the pixel's square makes toPixel map the point back to
            // column i and row h - 1 - j.
            const float x = (static_cast<float>(i) + 0.5f) * metres;
            const float y = (static_cast<float>(j) + 0.5f) * metres;
            const auto z = static_cast<float>(map->GroundHeight(x, y));
            // Heights one pixel further along x and y serve both the shading and the contours. The
            // limit of 0.1 m short of the far edge keeps the last column and row from sampling
            // beyond the map.
            const auto zx =
                static_cast<float>(map->GroundHeight(std::min(x + metres, map->WidthMetres() - 0.1f), y));
            const auto zy =
                static_cast<float>(map->GroundHeight(x, std::min(y + metres, map->HeightMetres() - 0.1f)));
            // Light from the north-west.
            const float shade = std::clamp(1.0f + ((zy - z) - (zx - z)) * 0.35f / metres * 2.0f, 0.6f, 1.3f);
            const int32_t type = map->TerrainAt(x, y);
            Rgb c = TypeColour(type);
            c = {static_cast<int>(c.r * shade), static_cast<int>(c.g * shade), static_cast<int>(c.b * shade)};
            // A contour every 5 m.
            if (std::floor(z / 5.0f) != std::floor(zx / 5.0f) ||
                std::floor(z / 5.0f) != std::floor(zy / 5.0f))
                c = Mix(c, {60, 50, 30}, 0.45f);
            // The set-up zones: Allies blue, Axis red, at their edges.
            const int32_t zone =
                map->Cell(static_cast<int32_t>(x / 20.0f), static_cast<int32_t>(y / 20.0f)).flags >>
                kCellZoneShift;
            // Zone 0 means no set-up zone; 1 to 3 take the blue tint and higher numbers the red.
            // The inside gets a faint wash so the terrain stays readable, the edge the full tint.
            if (zone != 0) {
                const Rgb tint = zone <= 3 ? Rgb{40, 80, 255} : Rgb{255, 50, 40};
                c = Mix(c, tint, 0.12f);
                const float fx = std::fmod(x, 20.0f), fy = std::fmod(y, 20.0f);
                bool edge = false;
                // Looks at the four neighbouring 20 m cells, but just at those whose shared side
                // is within one pixel of this point. At 2 m a pixel, fx = 1 is near the left side
                // and fx = 19 near the right.
                for (int k = 0; k < 4 && !edge; ++k) {
                    const int dx = k == 0 ? -1 : k == 1 ? 1 : 0, dy = k == 2 ? -1 : k == 3 ? 1 : 0;
                    const bool near = (dx < 0 && fx < metres) || (dx > 0 && fx > 20.0f - metres) ||
                                      (dy < 0 && fy < metres) || (dy > 0 && fy > 20.0f - metres);
                    const int32_t cx = static_cast<int32_t>(x / 20.0f) + dx,
                                  cy = static_cast<int32_t>(y / 20.0f) + dy;
                    // The inside test must come first so that a cell off the map is not looked up.
                    // The map border thus counts as a zone edge too.
                    if (near &&
                        (!map->IsCellInside(cx, cy) || (map->Cell(cx, cy).flags >> kCellZoneShift) != zone))
                        edge = true;
                }
                if (edge)
                    c = tint;
            }
            int px = 0, py = 0;
            toPixel(x, y, px, py);
            canvas.Put(px, py, c);
        }
    }
    // Buildings and bridges over the ground, outlined so that a small house still shows.
    PointerList* structures = map->Structures();
    for (int s = 0; structures && s < structures->Count(); ++s) {
        auto* structure = static_cast<MapStructure*>(structures->GetAt(s));
        const bool bridge = structure->kind >= 51 && structure->kind <= 58;
        float px[4], py[4];
        for (int k = 0; k < 4; ++k) {
            // Corners stay fractional here, unlike toPixel, so that slanted walls keep their
            // angle.
            px[k] = structure->corners[k][0] / metres;
            py[k] = static_cast<float>(h - 1) - structure->corners[k][1] / metres;
        }
        // The bounding box is rounded outwards so the fill test misses no pixel of the footprint.
        const int x0 = static_cast<int>(std::floor(std::min({px[0], px[1], px[2], px[3]})));
        const int x1 = static_cast<int>(std::ceil(std::max({px[0], px[1], px[2], px[3]})));
        const int y0 = static_cast<int>(std::floor(std::min({py[0], py[1], py[2], py[3]})));
        const int y1 = static_cast<int>(std::ceil(std::max({py[0], py[1], py[2], py[3]})));
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) {
                bool inside = false;
                // Even-odd test: each side crossed to the right of the pixel flips the answer. The
                // corners must run in order round the outline. Sides with equal py fail the first
                // condition, which also prevents a division by zero.
                for (int i = 0, j = 3; i < 4; j = i++)
                    if ((py[i] > y) != (py[j] > y) &&
                        static_cast<float>(x) <
                            (px[j] - px[i]) * (static_cast<float>(y) - py[i]) / (py[j] - py[i]) + px[i])
                        inside = !inside;
                if (inside)
                    canvas.Put(x, y, bridge ? Rgb{120, 110, 100} : Rgb{150, 50, 40});
            }
        // Starting j at 3 closes the outline from the last corner to the first. It is drawn after
        // the fill so the fill cannot cover it.
        for (int i = 0, j = 3; i < 4; j = i++)
            canvas.Line(px[j], py[j], px[i], py[i], {20, 15, 10});
    }
    // Flags: a gold square with a dark rim, larger for a large flag.
    ObjectList& flags = battle.ObjectiveFlags();
    for (int i = 0; i < flags.Count(); ++i) {
        auto* flag = static_cast<ObjectiveFlag*>(flags.GetAt(i));
        int px = 0, py = 0;
        toPixel(flag->x, flag->y, px, py);
        // Size class 1 gives a 15-pixel square with 11 pixels of gold; the others give 11 with 7.
        const int half = flag->sizeClass == 1 ? 7 : 5;
        canvas.Box(px, py, half, {40, 30, 0});
        canvas.Box(px, py, half - 2, {255, 210, 0});
    }
    // The first colour of each pair is the body, the second the pale rim that sets a unit off from
    // the ground.
    const Rgb alliedColours[2] = {{30, 60, 230}, {200, 220, 255}};
    const Rgb axisColours[2] = {{220, 30, 30}, {255, 210, 200}};
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        // Aircraft wait off the map.
        if (unit->kind == Unit::kAircraft)
            continue;
        const Rgb* colours = unit->side.IsAxis() ? axisColours : alliedColours;
        int px = 0, py = 0;
        toPixel(unit->x, unit->y, px, py);
        // Degrees to radians. Facing 0 points right and 90 points up, which is why the sine is
        // subtracted from the row below.
        const float a = unit->facing * 0.017453292f;
        if (unit->kind == Unit::kFortification) {
            // A bar across the facing, as the obstacle lies.
            const float len = 6.0f;
            // The direction (sin, cos) is at right angles to the facing (cos, -sin) in picture
            // space. At facing 0 the bar is vertical, from 6 pixels above the centre to 6 below.
            canvas.Line(px - len * std::sin(a), py - len * std::cos(a), px + len * std::sin(a),
                        py + len * std::cos(a), colours[0]);
            continue;
        }
        const int half = unit->kind == Unit::kVehicle ? 4 : 3;
        canvas.Box(px, py, half + 1, colours[1]);
        canvas.Box(px, py, half, colours[0]);
        // Nine pixels reach past the rim of even the larger vehicle box, so the facing stays
        // visible.
        canvas.Line(static_cast<float>(px), static_cast<float>(py), px + 9.0f * std::cos(a),
                    py - 9.0f * std::sin(a), colours[0]);
    }
    // The group lists go by side number (0 the Axis).
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = battle.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g) {
            auto* group = static_cast<UnitGroup*>(groups.GetAt(g));
            int px = 0, py = 0;
            toPixel(group->x, group->y, px, py);
            // Fills a triangle with its point at the top, from 1 pixel wide at py - 5 to 19 wide
            // at py + 4.
            for (int row = 0; row < 10; ++row)
                for (int k = -row; k <= row; ++k)
                    canvas.Put(px + k, py - 5 + row, (side == 0 ? axisColours : alliedColours)[0]);
        }
    }
    return canvas.Save(path);
}
