// Flames on burning cells: low patches of upright flame quads on the ground, flames leaning out of
// a burning building's walls, and from high up a box of flame seen from above. The flame pictures
// run through an 18-frame loop in 1.2 s whatever the frame rate.
#include <algorithm>
#include <cmath>

#include "battle/GameContext.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "map/FlameTop.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"

// Draws the flames of burning cells and works out how far those flames can reach.
// DrawAnimatedGround advances the shared frame counter, picks and binds one picture for the whole
// pass, then walks the cells and hands each burning one to the ground, wall or seen-from-above
// drawing. CellFlameReach goes through the same choices without a renderer, and its Hold helpers
// grow a box around the corners the drawing would use. Each drawing method and its Hold twin
// repeat the same arithmetic and read the same records, so a change to one must be made in the
// other or the reach no longer covers the flames.
float gFlameAnimationFrame = 0.0f;

namespace {

// Record numbers are pattern * 16 + j, so 29 patterns use 0 to 463 (28 * 16 + 15). The same number
// indexes decorationRecords and decorationKinds.
constexpr int32_t kPatterns = 29;
constexpr int32_t kFlamesAPattern = 16;

// Both drawing and reach take the level from here, so they switch together: from 5 up flames are
// boxes seen from above, below 5 upright quads, and below 2 the near ones are also thinned.
int32_t ViewingLevel(const Battlefield& map)
{
    return map.ViewLevel(Battlefield::ViewedSide());
}

// Half size, height and height factor of the flame box seen from high up, by fire level.
// A flame sprite's size, height and ground fraction by fire level; the big fire of levels 0, 2 and 4
// is also what a level outside the table draws.
struct FlameSprite {
    // The size is half the width, in the same units as the cell centre. The ground fraction counts
    // in the view from above alone, where the picture lies at height * ground over the highest
    // corner: 12 * 0.9 = 10.8 for level 6 but 5 * 0.1 = 0.5 for level 7, which keeps the two
    // layers of a level 6 cell apart.
    float size, height, ground;
};
constexpr FlameSprite kFlameSprites[8] = {
    {11.0f, 12.0f, 0.9f}, {6.0f, 5.0f, 0.5f}, {11.0f, 12.0f, 0.9f}, {8.0f, 5.0f, 0.1f},
    {11.0f, 12.0f, 0.9f}, {7.5f, 5.0f, 0.5f}, {13.0f, 12.0f, 0.9f}, {10.0f, 5.0f, 0.1f},
};

const FlameSprite& SpriteOfLevel(int32_t level)
{
    return level >= 0 && level < 8 ? kFlameSprites[level] : kFlameSprites[0];
}

// Takes an offset from the cell centre, not a map position, so the lean points away from the cell.
// Each axis moves by itself: (10, -3) becomes (10.5, -3.5), while an offset of exactly 0 stays 0.
float AwayFromZero(float v)
{
    return v > 0.0f ? v + 0.5f : (v < 0.0f ? v - 0.5f : v);
}

// The wall flames' height factor by fire level.
float WallFlameFactor(int32_t level)
{
    return level == 6 ? 2.0f : (level == 2 ? 0.5f : (level == 1 ? 0.25f : 1.0f));
}

// Grows the reach to hold the point, or the height.
void Hold(FlameReach& reach, float x, float y)
{
    reach.lowX = std::min(reach.lowX, x);
    reach.lowY = std::min(reach.lowY, y);
    reach.highX = std::max(reach.highX, x);
    reach.highY = std::max(reach.highY, y);
}

void HoldTop(FlameReach& reach, float z)
{
    reach.top = std::max(reach.top, z);
}

// The reaches of what DrawGroundedQuad, DrawWallFlames and DrawGroundedSprite (not relative) draw,
// worked as they work out their corners.
void HoldGroundedQuad(FlameReach& reach, const Battlefield& map, int32_t pattern, float px, float py,
                      float heightScale, float spread)
{
    if (pattern < 0 || pattern >= kPatterns)
        return;
    for (int32_t j = 0; j < kFlamesAPattern; ++j) {
        const float* f = map.decorationRecords[pattern * kFlamesAPattern + j];
        const float x1 = px + spread * f[0], y1 = py + spread * f[1];
        const float x2 = px + spread * f[2], y2 = py + spread * f[3];
        const float g1 = static_cast<float>(map.GroundHeight(x1, y1));
        const float g2 = static_cast<float>(map.GroundHeight(x2, y2));
        Hold(reach, x1, y1);
        Hold(reach, x2, y2);
        HoldTop(reach, std::max(g1, g2) + f[4] * heightScale);
    }
}

// The pattern must already be in range, as there is no check here. The flames spread along the
// structure's full walls, so the reach can go well beyond the cell itself.
void HoldWallFlames(FlameReach& reach, const Battlefield& map, const MapStructure& structure, int32_t pattern,
                    int32_t level, float cx, float cy)
{
    const float g = static_cast<float>(map.GroundHeight(cx, cy));
    const float m = WallFlameFactor(level);
    for (int32_t j = 0; j < kFlamesAPattern; ++j) {
        const int32_t record = pattern * kFlamesAPattern + j;
        const float* f = map.decorationRecords[record];
        const int32_t side = map.decorationKinds[record] & 3;
        const float* p0 = structure.corners[side];
        const float* p1 = structure.corners[(side + 1) & 3];
        // Both ends of the flame's foot go through the same steps; adding cx and cy back turns the
        // offsets into map positions.
        for (const float t : {f[0] * 0.05f + 0.5f, f[1] * 0.05f + 0.5f}) {
            // The flame's foot on the wall, and its top leaning half a metre further out.
            const float ex = p0[0] + (p1[0] - p0[0]) * t - cx, ey = p0[1] + (p1[1] - p0[1]) * t - cy;
            Hold(reach, cx + ex, cy + ey);
            Hold(reach, cx + AwayFromZero(ex), cy + AwayFromZero(ey));
        }
        const float bottom = m * f[5] + g;
        HoldTop(reach, (f[4] + 0.5f) * m + bottom);
    }
}

void HoldGroundedSprite(FlameReach& reach, const Battlefield& map, float px, float py, float s, float h,
                        float k)
{
    const float hi = std::max(std::max(static_cast<float>(map.GroundHeight(px - s, py - s)),
                                       static_cast<float>(map.GroundHeight(px + s, py - s))),
                              std::max(static_cast<float>(map.GroundHeight(px - s, py + s)),
                                       static_cast<float>(map.GroundHeight(px + s, py + s))));
    // From above two flat halves of the picture 0.936 s across each way; else four faces s out.
    const bool above = ViewingLevel(map) >= 5;
    // For size 11 the half width is 0.48 * (11 + 10.45) = 10.296, a little less than s.
    const float w = above ? 0.48f * (s + 0.95f * s) : s;
    Hold(reach, px - w, py - w);
    Hold(reach, px + w, py + w);
    HoldTop(reach, above ? hi + h * k : hi + h);
}

} // namespace

// Binds the picture DrawAnimatedGround last chose, so whatever is drawn with it keeps step with
// the burning cells.
void Battlefield::SelectFlameTexture()
{
    if (gRenderer)
        gRenderer->SetTexture(currentFlame_);
}

void Battlefield::DrawGroundedQuad(int32_t pattern, float px, float py, float heightScale, float spread)
{
    if (!gRenderer || pattern < 0 || pattern >= kPatterns)
        return;
    Renderer& r = *gRenderer;
    // The quads have no thickness and must show from both sides. Culling is switched back on
    // afterwards whatever it was before, so callers can't rely on having it off.
    r.backFaceCulling = false;
    for (int32_t j = kFlamesAPattern - 1; j >= 0; --j) {
        const float* f = decorationRecords[pattern * kFlamesAPattern + j];
        const float x1 = px + spread * f[0], y1 = py + spread * f[1];
        const float x2 = px + spread * f[2], y2 = py + spread * f[3];
        // The caller's factor scales the height apart from the spread; DrawAnimatedGround passes
        // the same value for both, so 0.33 gives a patch a third as wide and as high.
        const float H = f[4] * heightScale;
        const float g1 = static_cast<float>(GroundHeight(x1, y1)),
                    g2 = static_cast<float>(GroundHeight(x2, y2));
        r.DrawTexturedQuad(x1, y1, g1, 0.988f, 0.25f, x1, y1, g1 + H, 0.988f, 0.988f, x2, y2, g2 + H, 0.0f,
                           0.988f, x2, y2, g2, 0.0f, 0.0f);
    }
    r.backFaceCulling = true;
}

// With relative set, the caller's matrix must already stand at the sprite's place: nothing is
// pushed or moved here, and px and py serve just to sample the ground. Heights then count from the
// lowest of the four corners; otherwise they are map heights.
void Battlefield::DrawGroundedSprite(float px, float py, float s, float h, float k, bool relative)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const float corners[4] = {
        static_cast<float>(GroundHeight(px - s, py - s)), static_cast<float>(GroundHeight(px + s, py - s)),
        static_cast<float>(GroundHeight(px - s, py + s)), static_cast<float>(GroundHeight(px + s, py + s))};
    float lo = *std::min_element(corners, corners + 4), hi = *std::max_element(corners, corners + 4);
    if (relative) {
        // With corners at 10, 11, 12 and 10, hi becomes 2 and lo 0. The subtraction has to come
        // before lo is cleared.
        hi -= lo;
        lo = 0.0f;
    } else {
        r.PushMatrix();
        r.TranslateXY(px, py);
    }
    if (ViewingLevel(*this) >= 5) {
        // Seen from above: the picture twice, the second half mirrored.
        const float top = hi + h * k, w = 0.48f * (s + 0.95f * s);
        // The halves overlap by 0.02 around the middle, from -0.01 to 0.01, so no gap shows
        // between them.
        r.DrawTexturedQuad(-w, -0.01f, top, 0.0f, 0.0f, -w, w, top, 0.0f, 0.988f, w, w, top, 1.0f, 0.988f, w,
                           -0.01f, top, 1.0f, 0.0f);
        r.DrawTexturedQuad(-w, -w, top, 0.0f, 0.988f, -w, 0.01f, top, 0.0f, 0.0f, w, 0.01f, top, -1.0f, 0.0f,
                           w, -w, top, -1.0f, 0.988f);
    } else {
        if (relative)
            lo = 0.3f * h;
        const float inner = 0.95f * s, top = hi + h;
        // The face toward -y, then the same turned a quarter at a time: (x, y) -> (-y, x).
        float a[2] = {-s, -s}, b[2] = {-inner, -inner}, c[2] = {inner, -inner}, d[2] = {s, -s};
        for (int side = 0; side < 4; ++side) {
            r.DrawTexturedQuad(a[0], a[1], lo, 0.0f, 0.0f, b[0], b[1], top, 0.2f, 0.988f, c[0], c[1], top,
                               0.8f, 0.988f, d[0], d[1], lo, 1.0f, 0.0f);
            // Turns the four corners in place after each face: (-s, -s) goes to (s, -s), so the
            // second face looks toward +x. The old x is kept because p[0] is overwritten first.
            for (float* p : {a, b, c, d}) {
                const float x = p[0];
                p[0] = -p[1];
                p[1] = x;
            }
        }
    }
    if (!relative)
        r.PopMatrix();
}

void Battlefield::DrawAnimatedGround()
{
    const float fps = gApplication ? gApplication->FramesPerSecond() : 30.0f;
    // The step is 15 / fps: 0.5 at 30 frames a second, so 36 calls make one loop. The floor of 4
    // also prevents division by zero and limits a step to 3.75 pictures.
    gFlameAnimationFrame += 18.0f / (1.2f * std::max(fps, 4.0f));
    while (gFlameAnimationFrame >= 18.0f)
        gFlameAnimationFrame -= 18.0f;
    const int32_t frame = std::clamp(static_cast<int32_t>(gFlameAnimationFrame), 0, kFlameFrames - 1);
    currentFlame_ = flameFrames_[frame];
    // The counter and the current picture are already updated here, so the animation runs on even
    // when nothing can be drawn.
    if (!gRenderer || cellEffect_.IsEmpty() || blockVisibility_.IsEmpty())
        return;
    Renderer& r = *gRenderer;
    const bool picking = r.pickMode != 0;
    const int32_t level = ViewingLevel(*this);
    const int32_t zoom = gGameContext ? std::max<int32_t>(gGameContext->Option(ZoomOption), 1) : 1;
    // Squared distance, which spares a root: 80 at zoom 1, 160 at zoom 2. An option of 0 or less
    // counts as 1.
    const float nearSq = static_cast<float>(zoom * zoom) * 6400.0f;
    SelectFlameTexture();
    for (int32_t x = width_ - 1; x >= 0; --x) {
        for (int32_t y = height_ - 1; y >= 0; --y) {
            const int32_t L = CellEffectLevel(x, y);
            if (L == 0)
                continue;
            // One visibility entry serves a block of 4 by 4 cells, so cells 4 to 7 share entry 1.
            const int32_t bx = x >> 2, by = y >> 2;
            if (!blockVisibility_.InBounds(bx, by))
                continue;
            const uint8_t visibility = blockVisibility_.At<uint8_t>(bx, by);
            if (visibility == 0)
                continue;
            // While picking, the near test is left alone both here and at the end of the cell.
            if (visibility == 2 && !picking)
                r.nearTest = false;
            const float cx = (static_cast<float>(x) + 0.5f) * kCellMetres;
            const float cy = (static_cast<float>(y) + 0.5f) * kCellMetres;
            // Depends on the cell alone, so its flames keep their places from frame to frame: cell
            // (10, 4) gives 54 % 29 = 25. CellFlameReach must use the same formula.
            const int32_t pattern = (x + y + x * y) % kPatterns;
            // A cell of level 6 burns again as level 7: a large ground patch over the wall flames.
            for (int32_t pass = 0; pass < (L == 6 ? 2 : 1); ++pass) {
                const int32_t l = pass == 0 ? L : 7;
                if (level < 5) {
                    if (level < 2) {
                        const float dx = eyeX_ - cx, dy = eyeY_ - cy;
                        if (dx * dx + dy * dy < nearSq)
                            r.SetAlpha(0.9f);
                    }
                    // Levels 3 and 7 burn on the ground even where a structure stands; the other
                    // levels climb its walls until it is destroyed.
                    const MapStructure* structure = l == 7 || l == 3 ? nullptr : FindStructureAtCell(x, y);
                    if (!structure || structure->destroyed) {
                        const float q = l == 7 ? 1.0f : 0.33f;
                        DrawGroundedQuad(pattern, cx, cy, q, q);
                    } else {
                        DrawWallFlames(*structure, pattern, l, cx, cy);
                    }
                    r.SetAlpha(1.0f);
                } else {
                    const FlameSprite& sprite = SpriteOfLevel(l);
                    DrawGroundedSprite(cx, cy, sprite.size, sprite.height, sprite.ground, false);
                }
            }
            if (!picking)
                r.nearTest = true;
        }
    }
}

// Relies on its caller for a renderer and a pattern in range; DrawAnimatedGround has seen to both.
void Battlefield::DrawWallFlames(const MapStructure& structure, int32_t pattern, int32_t level, float cx,
                                 float cy)
{
    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    r.PushMatrix();
    r.TranslateXY(cx, cy);
    // One height, taken at the cell centre, serves all 16 flames, so they don't follow sloping
    // ground along the wall.
    const float g = static_cast<float>(GroundHeight(cx, cy));
    const float m = WallFlameFactor(level);
    for (int32_t j = 0; j < kFlamesAPattern; ++j) {
        const int32_t record = pattern * kFlamesAPattern + j;
        const float* f = decorationRecords[record];
        // The low two bits choose the wall, which runs from that corner to the next; the mask
        // takes wall 3 back to corner 0.
        const int32_t side = decorationKinds[record] & 3;
        const float* p0 = structure.corners[side];
        const float* p1 = structure.corners[(side + 1) & 3];
        // Maps -10 to 10 onto the wall's length from 0 to 1, so a record value of -4 lands at 0.3.
        const float t1 = f[0] * 0.05f + 0.5f, t2 = f[1] * 0.05f + 0.5f;
        const float e1x = p0[0] + (p1[0] - p0[0]) * t1 - cx, e1y = p0[1] + (p1[1] - p0[1]) * t1 - cy;
        const float e2x = p0[0] + (p1[0] - p0[0]) * t2 - cx, e2y = p0[1] + (p1[1] - p0[1]) * t2 - cy;
        // The factor scales both the foot's height and the flame: with f[5] = 1, f[4] = 2 and
        // ground at 10, level 6 runs from 12 to 17 and level 1 from 10.25 to 10.875.
        const float bottom = m * f[5] + g, top = (f[4] + 0.5f) * m + bottom;
        r.DrawTexturedQuad(e1x, e1y, bottom, 0.988f, 0.25f, AwayFromZero(e1x), AwayFromZero(e1y), top, 0.988f,
                           0.988f, AwayFromZero(e2x), AwayFromZero(e2y), top, 0.0f, 0.988f, e2x, e2y, bottom,
                           0.0f, 0.0f);
    }
    r.PopMatrix();
    r.backFaceCulling = true;
}

// A cell outside the map returns its centre with a top of -9.0e20, lower than real ground; a cell
// without fire returns its centre at ground height. Block visibility is not consulted, so hidden
// cells have a reach too. The result depends on the viewing level and goes stale when that crosses
// 5.
FlameReach CellFlameReach(const Battlefield& map, int32_t x, int32_t y)
{
    const float cx = (static_cast<float>(x) + 0.5f) * Battlefield::kCellMetres;
    const float cy = (static_cast<float>(y) + 0.5f) * Battlefield::kCellMetres;
    FlameReach reach{cx, cy, cx, cy, -9.0e20f};
    uint8_t L = 0;
    if (!map.IsCellInside(x, y))
        return reach;
    map.TestCellEffect(cx, cy, &L);
    reach.top = static_cast<float>(map.GroundHeight(cx, cy));
    if (L == 0)
        return reach;
    const int32_t level = ViewingLevel(map);
    const int32_t pattern = (x + y + x * y) % kPatterns;
    // As DrawAnimatedGround draws the cell. A structure standing in it counts whether or not it
    // has fallen: a collapse then needs no new classification.
    for (int32_t pass = 0; pass < (L == 6 ? 2 : 1); ++pass) {
        const int32_t l = pass == 0 ? L : 7;
        if (level < 5) {
            const float q = l == 7 ? 1.0f : 0.33f;
            // Held even where a standing structure would show wall flames instead, since the
            // ground patch takes over once it falls.
            HoldGroundedQuad(reach, map, pattern, cx, cy, q, q);
            if (l != 7 && l != 3)
                if (const MapStructure* structure = map.FindStructureAtCell(x, y))
                    HoldWallFlames(reach, map, *structure, pattern, l, cx, cy);
        } else {
            const FlameSprite& sprite = SpriteOfLevel(l);
            HoldGroundedSprite(reach, map, cx, cy, sprite.size, sprite.height, sprite.ground);
        }
    }
    return reach;
}

float CellFlameTop(const Battlefield& map, int32_t x, int32_t y)
{
    return CellFlameReach(map, x, y).top;
}
