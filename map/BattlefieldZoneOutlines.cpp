// The set-up zones of the viewing side, banded along their borders during the set-up phase.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

constexpr float kBandHeight = 0.8f;
// Metres a band stands inside its own cell, so two shown zones that meet have bands 2 m apart
// instead of on one line.
constexpr float kInset = 1.0f;
constexpr float kCapWidth = 0.3f;
// From this projection scale on, a band seen nearly edge-on gets its ledge.
constexpr float kCapScale = 0.04f;

// Zone colours by code 1..5 on normal and on snow ground. A map may hold codes up to 31; those
// beyond the table all show in the last row's orange.
constexpr float kZoneColours[7][2][3] = {
    {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},   {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{1.0f, 1.0f, 1.0f}, {0.9f, 0.87f, 0.9f}},  {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},   {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    {{1.0f, 0.55f, 0.0f}, {1.0f, 0.55f, 0.0f}},
};

} // namespace

// Codes 0 to 5 pick their own row, a negative code the black row 0, and 6 or more row 6, so code 9
// gives orange. The snow column differs only for code 2, whose white is toned down.
const float* Battlefield::ZoneColour(int32_t code, bool snow)
{
    const int32_t row = code < 0 ? 0 : (code > 5 ? 6 : code);
    return kZoneColours[row][snow ? 1 : 0];
}

void Battlefield::DrawZoneOutlines()
{
    if (!gRenderer || gRenderer->pickMode != 0 || cells_.IsEmpty())
        return;
    if (gGameContext && gGameContext->Option(HidePlayAidsOption))
        return;
    Renderer& r = *gRenderer;
    // The bands are single quads that may face either way, so culling stays off for the whole
    // pass. The early returns stand above this line; a new exit below it must turn culling on
    // again.
    r.backFaceCulling = false;
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    const bool snow = condition >= 6 && condition <= 8;
    const SideNumber side = ViewedSide();
    const int32_t level = ViewLevel(side);
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const int32_t z = Cell(x, y).flags >> kCellZoneShift;
            const bool seen = side == kAxisSide ? z > 3 : (z >= 1 && z <= 3);
            if (!seen)
                continue;
            // Visibility is kept per block of 4 by 4 cells: cell 13 falls in block 3.
            const int32_t bx = x / 4, by = y / 4;
            if (!blockVisibility_.InBounds(bx, by) || blockVisibility_.At<uint8_t>(bx, by) == 0)
                continue;
            const float* rgb = ZoneColour(z, snow);
            r.SetColor(rgb[0], rgb[1], rgb[2]);
            // The map's edge counts as a border. The bounds test must come first, since it keeps
            // Cell from being asked for a neighbour off the map.
            const auto differs = [&](int32_t nx, int32_t ny) {
                return !IsCellInside(nx, ny) || (Cell(nx, ny).flags >> kCellZoneShift) != z;
            };
            const float x0 = kCellMetres * static_cast<float>(x), y0 = kCellMetres * static_cast<float>(y);
            const float x1 = x0 + kCellMetres, y1 = y0 + kCellMetres;
            struct Segment {
                bool drawn;
                float fromX, fromY, toX, toY;
            };
            const Segment segments[4] = {
                {differs(x + 1, y), x1 - kInset, y0 + kInset, x1 - kInset, y1 - kInset},
                {differs(x - 1, y), x0 + kInset, y0 + kInset, x0 + kInset, y1 - kInset},
                {differs(x, y + 1), x0 + kInset, y1 - kInset, x1 - kInset, y1 - kInset},
                {differs(x, y - 1), x0 + kInset, y0 + kInset, x1 - kInset, y0 + kInset},
            };
            // -1 means undecided: the ledge is settled at the cell's first drawn edge and shared
            // by its other edges, so inner cells never pay for the distance test.
            int32_t cap = -1;
            for (const Segment& s : segments) {
                if (!s.drawn)
                    continue;
                if (cap < 0)
                    cap = level >= 5 || ViewDistanceTo(s.fromX, s.fromY, 0.0f) >= kCapScale ? 1 : 0;
                DrawZoneEdge(cap != 0, s.fromX, s.fromY, s.toX, s.toY);
            }
        }
    }
    r.backFaceCulling = true;
}

void Battlefield::DrawZoneEdge(bool cap, float x1, float y1, float x2, float y2)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    // The ground is sampled only at the two ends, and the band runs straight between them.
    const auto h1 = static_cast<float>(GroundHeight(x1, y1));
    const auto h2 = static_cast<float>(GroundHeight(x2, y2));
    r.DrawQuad(x1, y1, h1, x1, y1, h1 + kBandHeight, x2, y2, h2 + kBandHeight, x2, y2, h2);
    if (!cap)
        return;
    const int32_t level = ViewLevel(Battlefield::ViewedSide());
    // The ledge widens with the level to stay visible from above: 0.3 m below level 5, 1.2 m at
    // level 5, 2.1 m at level 8.
    const float w = level >= 5 ? static_cast<float>(level - 1) * kCapWidth : kCapWidth;
    const float t1 = h1 + kBandHeight, t2 = h2 + kBandHeight;
    // Shifting by w along both axes gives a ledge w wide whether the edge runs along x or y.
    r.DrawQuad(x1, y1, t1, x1 + w, y1 + w, t1, x2 + w, y2 + w, t2, x2, y2, t2);
}
