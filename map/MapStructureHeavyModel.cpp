// The heavy structures' model (walls under a flat, gabled or hipped roof, grey or papered inner
// faces, floors) and the tower hall's (a gabled hall under a six-sided roof with a lantern and a
// finial on top). Both are built anew each frame from the four corners.
#include <cmath>

#include "battle/GameContext.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"

namespace {

constexpr float kSeeThroughAlpha = 0.45f;
constexpr float kUpperFloorAlpha = 0.5f;
// Ridge height above the structure's base, for the tower hall's main roof too. TopHeight relies on
// the same 12 m through kHeavyRidge, so the two have to change together.
constexpr float kRidge = 12.0f;
constexpr int32_t kRuinType = 26;

// Callers hand &m.x to Quad and Triangle as a corner of two floats, so x must come first and y
// right after it.
struct Point {
    float x, y;
};

Point Mid(const float* a, const float* b)
{
    return {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f};
}

// A corner is its x and y, a height above the base (Draw has already moved the origin there) and
// the picture's u and v. The order of the corners decides which way the face looks when back faces
// are culled.
void Quad(Renderer& r, const float* a, float za, float ua, float va, const float* b, float zb, float ub,
          float vb, const float* c, float zc, float uc, float vc, const float* d, float zd, float ud,
          float vd)
{
    r.DrawTexturedQuad(a[0], a[1], za, ua, va, b[0], b[1], zb, ub, vb, c[0], c[1], zc, uc, vc, d[0], d[1], zd,
                       ud, vd);
}

void Triangle(Renderer& r, const float* a, float za, float ua, float va, const float* b, float zb, float ub,
              float vb, const float* c, float zc, float uc, float vc)
{
    r.DrawTexturedTriangle(a[0], a[1], za, ua, va, b[0], b[1], zb, ub, vb, c[0], c[1], zc, uc, vc);
}

// A wall from a to b: bottom a, bottom b, top b, top a, the picture's u running from 1 at a to 0.
void Wall(Renderer& r, const float* a, const float* b, float h, float v)
{
    Quad(r, a, 0.0f, 1.0f, 0.0f, b, 0.0f, 0.0f, 0.0f, b, h, 0.0f, v, a, h, 1.0f, v);
}

// The same wall handed over from b's end, so that it faces the same way as its neighbours.
void WallFromEnd(Renderer& r, const float* a, const float* b, float h, float v)
{
    // Starting at b closes the ring c0, c1, c2, c3, c0: the last side is passed as c0 and c3 but
    // wound from c3 to c0.
    Quad(r, b, 0.0f, 0.0f, 0.0f, a, 0.0f, 1.0f, 0.0f, a, h, 1.0f, v, b, h, 0.0f, v);
}

void Floor(Renderer& r, const float (&c)[4][2], float z)
{
    Quad(r, c[0], z, 0.0f, 0.0f, c[1], z, 0.0f, 1.0f, c[2], z, 1.0f, 1.0f, c[3], z, 1.0f, 0.0f);
}

bool GameOption(int offset)
{
    return gGameContext && gGameContext->Option(offset) != 0;
}

} // namespace

MapStructure::HeavyView MapStructure::HeavyViewState(bool picking) const
{
    HeavyView v{};
    v.level = map_ ? map_->ViewLevel(Battlefield::ViewedSide()) : 0;
    v.picking = picking;
    v.seeThrough = SeeThrough();
    v.hideRoofs = GameOption(kOptionHideRoofs);
    // An empty structure keeps its roof at any view level. An occupied one loses it from level 2
    // up, or from level 5 up when its walls are translucent: at level 3 the roof stays with
    // see-through walls and goes without them.
    v.roofsShown = !v.hideRoofs && (occupancy == 1 || v.level < (v.seeThrough ? 5 : 2));
    v.column = WornColumn();
    return v;
}

// Draws outer walls, then roof, inner faces and floors, with heights measured from the base.
// Renderer state such as alpha, culling and culling sense is changed for a step and put back after
// it, because the next step and the next structure start from the defaults.
void MapStructure::DrawHeavyModel(bool near)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    // Named copies, not structured bindings: the wall lambdas capture them.
    const HeavyView view = HeavyViewState(r.pickMode != 0);
    const int32_t level = view.level, j = view.column;
    const bool picking = view.picking, seeThrough = view.seeThrough, hideRoofs = view.hideRoofs;
    const bool roofsShown = view.roofsShown;
    const float(&c)[4][2] = corners;
    const float fullHeight = kind == 48 ? 8.64f : 9.6f;
    // Share of the wall height that is drawn, so that units inside can be seen: with 9.6 m walls,
    // 0.125 leaves a 1.2 m stump for the ground floor and 0.625 leaves 6 m, the level of the upper
    // floor. It also serves as the picture's top v, so a lowered wall crops its picture instead of
    // squashing it.
    float v = 1.0f;
    if (!seeThrough && occupancy == 0)
        v = 0.125f;
    else if (!seeThrough && occupancy == 2)
        v = 0.625f;
    const float h = fullHeight * v;

    // In a pick pass translucent outer walls and the roof are left out, so the cursor's ray goes
    // through them and can meet only the inner faces further down.
    if (!(seeThrough && picking)) {
        // Kind 46 has a single row picture, bound once here; wallPicture then returns without
        // touching it.
        if (kind == 46)
            r.SetTexture(RowPicture(0, j));
        // With the eye this close, the facing test is turned round so that the walls show their
        // inner side.
        if (near)
            r.cullingSense = false;
        if (near || seeThrough)
            r.SetAlpha(kSeeThroughAlpha);
        // The picture of a kind-49 wall: its own, or the party wall where the neighbour across it
        // fell.
        const auto wallPicture = [&](int row, int a, int b) {
            if (kind == 46)
                return;
            PictureResource* picture = RowPicture(row, j);
            if (kind == 49 && map_) {
                // Mirrors the cell's centre through the middle of the wall, which lands in the
                // cell across it: with the centre at x = 10 and both wall corners at x = 20, 20 +
                // 20 - 10 = 30, the middle of the next cell.
                const float px = c[a][0] + c[b][0] - CentreX(), py = c[a][1] + c[b][1] - CentreY();
                // The terrain type is tested before the structure is looked up. If no structure is
                // found there, or one of another kind, the wall keeps its own picture.
                if (map_->TerrainAt(px, py) == kRuinType) {
                    const MapStructure* other = map_->FindStructureAt(px, py);
                    if (other && other->kind == 49)
                        picture = Picture(kExtraSlot);
                }
            }
            r.SetTexture(picture);
        };
        // For kind 48 the walls under the gables stop at 0.72 of the picture, since 8.64 m is 0.72
        // of the 12 m ridge; the gable triangles go on from v = 0.72 to 1 at the ridge.
        const float w = kind == 48 ? 0.72f * v : v * fullHeight / 12.0f;
        const bool sideWalls = kind == 48;
        wallPicture(0, 0, 1);
        // Corners 0 and 1 lie on the low x side, 1 and 2 on high y, 2 and 3 on high x, 3 and 0 on
        // low y, so the flags tested here run 3, 1, 0, 2. A set flag leaves the wall out, except
        // on the two gable sides of kind 48.
        if (!sideFlags[3])
            Wall(r, c[0], c[1], h, v);
        wallPicture(2, 2, 3);
        if (!sideFlags[1])
            Wall(r, c[2], c[3], h, v);
        if (kind == 48)
            r.SetTexture(RowPicture(1, j));
        else
            wallPicture(1, 1, 2);
        if (sideWalls || !sideFlags[0])
            Wall(r, c[1], c[2], h, sideWalls ? w : v);
        // Kind 48 keeps the row 1 picture bound above, for this wall and for both gables; binding
        // another one in between would show on them.
        if (kind != 48)
            wallPicture(1, 3, 0);
        if (sideWalls || !sideFlags[2])
            WallFromEnd(r, c[0], c[3], h, sideWalls ? w : v);
        // Gables stand only on walls of full height. The exact comparison works because v is still
        // the literal 1 unless one of the cuts above replaced it.
        if (kind == 48 && v == 1.0f && roofsShown) {
            const Point m03 = Mid(c[0], c[3]), m12 = Mid(c[1], c[2]);
            Triangle(r, c[3], h, 1.0f, 0.72f, c[0], h, 0.0f, 0.72f, &m03.x, kRidge, 0.5f, 1.0f);
            Triangle(r, c[1], h, 1.0f, 0.72f, c[2], h, 0.0f, 0.72f, &m12.x, kRidge, 0.5f, 1.0f);
        }
        r.SetAlpha(1.0f);
        r.cullingSense = true;
    }

    if (roofsShown && !(seeThrough && picking)) {
        // From a low view level the roof can be seen from below, so its underside has to be drawn
        // too.
        if (level < 2 && (occupancy != 1 || kind == 46 || near))
            r.backFaceCulling = false;
        if (seeThrough && level >= 2 && level < 5)
            r.SetAlpha(kSeeThroughAlpha);
        r.SetTexture(Picture(kMainSlot));
        if (kind == 46) {
            // Roofs are placed at fullHeight, not h: when the walls are cut down at a low view
            // level, the roof stays where it was.
            Quad(r, c[0], fullHeight, 0.0f, 0.0f, c[1], fullHeight, 0.0f, 4.0f, c[2], fullHeight, 4.0f, 4.0f,
                 c[3], fullHeight, 4.0f, 0.0f);
        } else if (kind == 48) {
            const Point m03 = Mid(c[0], c[3]), m12 = Mid(c[1], c[2]);
            // Two slopes meet at the ridge between the middles of sides 0-3 and 1-2; the picture
            // repeats five times along the ridge and three times up the slope.
            Quad(r, c[1], fullHeight, 0.0f, 0.0f, &m12.x, kRidge, 0.0f, 3.0f, &m03.x, kRidge, 5.0f, 3.0f,
                 c[0], fullHeight, 5.0f, 0.0f);
            Quad(r, &m12.x, kRidge, 0.0f, 0.0f, c[2], fullHeight, 0.0f, 3.0f, c[3], fullHeight, 5.0f, 3.0f,
                 &m03.x, kRidge, 5.0f, 0.0f);
        } else {
            // Each corner a quarter of the way towards the opposite one: the flat top's corners.
            float q[4][2];
            for (int i = 0; i < 4; ++i) {
                const float* a = c[i];
                const float* o = c[(i + 2) % 4];
                // On a side from 0 to 20 this gives (3 * 0 + 20) / 4 = 5 and, from the other end,
                // 15, so the flat top covers the middle half each way.
                q[i][0] = (3.0f * a[0] + o[0]) * 0.25f;
                q[i][1] = (3.0f * a[1] + o[1]) * 0.25f;
            }
            for (int i = 0; i < 4; ++i) {
                const int k = (i + 1) % 4;
                // The upper edge is inset by a quarter at both ends, and so is its u: 0.625 and
                // 1.875 out of 2.5. That keeps the picture from shearing along the slope.
                Quad(r, c[i], fullHeight, 2.5f, 0.0f, c[k], fullHeight, 0.0f, 0.0f, q[k], kRidge, 0.625f,
                     2.0f, q[i], kRidge, 1.875f, 2.0f);
            }
            Quad(r, q[0], kRidge, 0.0f, 0.0f, q[1], kRidge, 0.0f, 2.0f, q[2], kRidge, 2.0f, 2.0f, q[3],
                 kRidge, 2.0f, 0.0f);
        }
        if (seeThrough && level < 5)
            r.SetAlpha(1.0f);
        r.backFaceCulling = true;
    }

    if (kind == 46) {
        if (!near) {
            r.SetTexture(Picture(kExtraSlot));
            // Two corners of a side, then its index in sideFlags; a side without an outer wall
            // gets no inner face either.
            static constexpr int kOrder[4][3] = {{1, 2, 0}, {2, 3, 1}, {3, 0, 2}, {0, 1, 3}};
            // The face is moved 3 mm into the structure, so that it does not share a plane with
            // the outer wall.
            static constexpr float kInset[4][2] = {
                {0.0f, -0.003f}, {-0.003f, 0.0f}, {0.0f, 0.003f}, {0.003f, 0.0f}};
            for (int n = 0; n < 4; ++n) {
                const int a = kOrder[n][0], b = kOrder[n][1];
                if (sideFlags[kOrder[n][2]])
                    continue;
                const float pa[2] = {c[a][0] + kInset[n][0], c[a][1] + kInset[n][1]};
                const float pb[2] = {c[b][0] + kInset[n][0], c[b][1] + kInset[n][1]};
                // Starting with the top edge reverses the winding used by Wall, so these faces
                // look inward.
                Quad(r, pa, h, 0.0f, 1.0f, pb, h, 1.0f, 1.0f, pb, 0.0f, 1.0f, 0.0f, pa, 0.0f, 0.0f, 0.0f);
            }
        }
    } else if (hideRoofs || (occupancy != 1 && !near)) {
        r.SetColor(0.3f, 0.3f, 0.3f);
        // Moves the side 0.12 m inward, in the order of the loop: low x, high y, high x, low y.
        static constexpr float kInset[4][2] = {{0.12f, 0.0f}, {0.0f, -0.12f}, {-0.12f, 0.0f}, {0.0f, 0.12f}};
        for (int i = 0; i < 4; ++i) {
            const float* a = c[i];
            const float* b = c[(i + 1) % 4];
            const float ax = a[0] + kInset[i][0], ay = a[1] + kInset[i][1];
            const float bx = b[0] + kInset[i][0], by = b[1] + kInset[i][1];
            r.DrawQuad(ax, ay, h, bx, by, h, bx, by, 0.0f, ax, ay, 0.0f);
        }
    }

    if (!picking && (hideRoofs || occupancy != 1 || kind == 46 || near)) {
        r.backFaceCulling = false;
        r.SetTexture(Picture(kFloorSlot));
        Floor(r, c, 0.1f);
        // The floor at 6 m appears only with a unit upstairs, half transparent so that the ground
        // floor stays visible beneath it.
        if (upperOccupant) {
            r.SetAlpha(kUpperFloorAlpha);
            Floor(r, c, 6.0f);
            r.SetAlpha(1.0f);
        }
        r.backFaceCulling = true;
    }
}

void MapStructure::DrawTowerHallModel(bool near)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    // Named copies, not structured bindings: the wall lambdas capture them.
    const HeavyView view = HeavyViewState(r.pickMode != 0);
    const int32_t level = view.level, j = view.column;
    const bool picking = view.picking, seeThrough = view.seeThrough, hideRoofs = view.hideRoofs;
    const bool roofsShown = view.roofsShown;
    const float(&c)[4][2] = corners;
    // Unlike the heavy model, a unit upstairs alone does not lower these walls; only occupancy 0
    // without translucent walls does.
    const bool low = occupancy == 0 && !seeThrough;
    const float h = low ? 0.9f : 7.2f;
    // End walls stop at v = 0.65 and leave the rest of the picture to their gables; side walls use
    // its full height. Lowered walls show an eighth, matching 0.9 m out of 7.2 m.
    const float v1 = low ? 0.125f : 0.65f, v2 = low ? 0.125f : 1.0f;
    const bool open = seeThrough || near;

    if (!(seeThrough && picking)) {
        if (near)
            r.cullingSense = false;
        if (open)
            r.SetAlpha(kSeeThroughAlpha);
        r.SetTexture(RowPicture(0, j));
        Wall(r, c[0], c[1], h, v1);
        r.SetTexture(RowPicture(1, j));
        Wall(r, c[1], c[2], h, v2);
        WallFromEnd(r, c[0], c[3], h, v2);
        r.SetTexture(RowPicture(2, j));
        Wall(r, c[2], c[3], h, v1);
        r.SetAlpha(1.0f);
        r.cullingSense = true;
    }

    if (roofsShown) {
        const Point m01 = Mid(c[0], c[1]), m23 = Mid(c[2], c[3]);
        // An occupied hall that is not opened up goes without gables, and in a pick pass an
        // opened, occupied one does too.
        if (occupancy == 1 || (open && !picking)) {
            if (open) {
                r.SetAlpha(kSeeThroughAlpha);
                r.backFaceCulling = false;
            }
            r.SetTexture(RowPicture(2, j));
            Triangle(r, c[2], h, 1.0f, v1, c[3], h, 0.0f, v1, &m23.x, kRidge, 0.5f, 1.0f);
            r.SetTexture(RowPicture(0, j));
            Triangle(r, c[0], h, 1.0f, v1, c[1], h, 0.0f, v1, &m01.x, kRidge, 0.5f, 1.0f);
            if (open) {
                r.SetAlpha(1.0f);
                r.backFaceCulling = true;
            }
        }
        const float cx = (c[0][0] + c[1][0] + c[2][0] + c[3][0]) * 0.25f;
        const float cy = (c[0][1] + c[1][1] + c[2][1] + c[3][1]) * 0.25f;
        if (!(open && picking)) {
            // Two hexagons about the hall's middle, with radii 4.6875 and 7.5 m. The first point
            // is repeated at the end to close the ring, hence seven entries. The offsets follow
            // the map's axes and do not turn with the corners.
            static constexpr float kUpper[7][2] = {
                {0.0f, 4.6875f},         {4.059375f, 2.34375f},  {4.059375f, -2.34375f}, {0.0f, -4.6875f},
                {-4.059375f, -2.34375f}, {-4.059375f, 2.34375f}, {0.0f, 4.6875f}};
            static constexpr float kLower[7][2] = {{0.0f, 7.5f},  {6.495f, 3.75f},   {6.495f, -3.75f},
                                                   {0.0f, -7.5f}, {-6.495f, -3.75f}, {-6.495f, 3.75f},
                                                   {0.0f, 7.5f}};
            const auto put = [&](float* p, float* t, const float* offset, float z) {
                p[0] = cx + offset[0];
                p[1] = cy + offset[1];
                p[2] = z;
                // The picture lies flat over a 15 m square: the lower ring reaches its edge at 0.5
                // + 7.5 / 15 = 1 and the upper ring 0.5 + 4.6875 / 15 = 0.8125, so the fan and the
                // strip join without a seam.
                t[0] = 0.5f + offset[0] / 15.0f;
                t[1] = 0.5f + offset[1] / 15.0f;
            };
            // The apex and seven rim points make 6 triangles; the strip below pairs the rings into
            // 14 points and 12 triangles. The counts passed to the draw calls are triangles, not
            // points.
            float fan[8 * 3], fanUv[8 * 2];
            const float apex[2] = {0.0f, 0.0f};
            put(fan, fanUv, apex, 15.8f);
            for (int k = 0; k < 7; ++k)
                put(fan + 3 * (k + 1), fanUv + 2 * (k + 1), kUpper[k], 13.3f);
            float strip[14 * 3], stripUv[14 * 2];
            for (int k = 0; k < 7; ++k) {
                put(strip + 6 * k, stripUv + 4 * k, kUpper[k], 13.3f);
                put(strip + 6 * k + 3, stripUv + 4 * k + 2, kLower[k], 8.8f);
            }
            r.SetTexture(Picture(kExtraSlot + 2 + j));
            r.DrawTexturedFan(true, 6, fan, fanUv);
            r.DrawTexturedStrip(true, 12, strip, stripUv);
            if (level < 2 && (occupancy == 0 || near))
                r.backFaceCulling = false;
            if (open && level >= 2 && level < 5)
                r.SetAlpha(kSeeThroughAlpha);
            r.SetTexture(Picture(kMainSlot));
            // The eaves are fixed at 7.2 m rather than h, so the roof does not sink with lowered
            // walls.
            Quad(r, c[0], 7.2f, 0.0f, 0.0f, &m01.x, kRidge, 0.0f, 2.0f, &m23.x, kRidge, 2.0f, 2.0f, c[3],
                 7.2f, 2.0f, 0.0f);
            Quad(r, c[1], 7.2f, 2.0f, 0.0f, c[2], 7.2f, 0.0f, 0.0f, &m23.x, kRidge, 0.0f, 2.0f, &m01.x,
                 kRidge, 2.0f, 2.0f);
            r.SetAlpha(1.0f);
            r.backFaceCulling = true;
        }

        // The lantern and its finial.
        constexpr float d = 1.4f;
        // Side 1-2 runs along x when its ends differ by at most 1 m in y. The lantern's ridge then
        // follows the hall's ridge, which runs the same way from the middle of side 0-1 to that of
        // side 2-3.
        const bool alongX = std::fabs(c[1][1] - c[2][1]) <= 1.0f;
        const float sw[2] = {cx - d, cy - d}, se[2] = {cx + d, cy - d};
        const float ne[2] = {cx + d, cy + d}, nw[2] = {cx - d, cy + d};
        r.SetTexture(Picture(kMainSlot));
        if (alongX) {
            const float w[2] = {cx - d, cy}, e[2] = {cx + d, cy};
            Quad(r, sw, 17.3f, 0.0f, 0.0f, w, 19.0f, 0.0f, 2.0f, e, 19.0f, 1.0f, 2.0f, se, 17.3f, 1.0f, 0.0f);
            Quad(r, ne, 17.3f, 1.0f, 0.0f, e, 19.0f, 1.0f, 2.0f, w, 19.0f, 0.0f, 2.0f, nw, 17.3f, 0.0f, 0.0f);
        } else {
            const float s[2] = {cx, cy - d}, n[2] = {cx, cy + d};
            Quad(r, sw, 17.3f, 0.0f, 0.0f, nw, 17.3f, 1.0f, 0.0f, n, 19.0f, 1.0f, 2.0f, s, 19.0f, 0.0f, 2.0f);
            Quad(r, ne, 17.3f, 1.0f, 0.0f, se, 17.3f, 0.0f, 0.0f, s, 19.0f, 0.0f, 2.0f, n, 19.0f, 1.0f, 2.0f);
        }
        r.SetTexture(Picture(kExtraSlot + 4));
        // The finial is one upright quad across the lantern's ridge, so it must be drawn from both
        // sides. Its 22.7 m top is the hall's highest point and has to agree with kTowerHallTop,
        // which TopHeight uses.
        r.backFaceCulling = false;
        if (alongX) {
            const float n[2] = {cx, cy + d}, s[2] = {cx, cy - d};
            Quad(r, n, 18.5f, 0.0f, 0.0f, n, 22.7f, 0.0f, 1.0f, s, 22.7f, 1.0f, 1.0f, s, 18.5f, 1.0f, 0.0f);
        } else {
            const float e[2] = {cx + d, cy}, w[2] = {cx - d, cy};
            Quad(r, e, 18.5f, 0.0f, 0.0f, e, 22.7f, 0.0f, 1.0f, w, 22.7f, 1.0f, 1.0f, w, 18.5f, 1.0f, 0.0f);
        }
        r.backFaceCulling = true;
        r.SetTexture(Picture(kExtraSlot + j));
        const float* ring[4] = {sw, se, ne, nw};
        const auto lanternWall = [&](const float* a, const float* b) {
            // The foot at 11.3 m is hidden under the six-sided roof, which is still above 13.3 m
            // this close to the middle. The walls take the lower half of the picture and the
            // gables the upper half.
            Quad(r, a, 11.3f, 0.0f, 0.0f, a, 17.3f, 0.0f, 0.5f, b, 17.3f, 1.0f, 0.5f, b, 11.3f, 1.0f, 0.0f);
        };
        if (alongX) {
            for (int i = 0; i < 4; ++i)
                lanternWall(ring[i], ring[(i + 1) % 4]);
            const float e[2] = {cx + d, cy}, w[2] = {cx - d, cy};
            Triangle(r, e, 19.0f, 0.5f, 1.0f, ne, 17.3f, 1.0f, 0.5f, se, 17.3f, 0.0f, 0.5f);
            Triangle(r, w, 19.0f, 0.5f, 1.0f, sw, 17.3f, 0.0f, 0.5f, nw, 17.3f, 1.0f, 0.5f);
        } else {
            // Walls and gables turned the other way round face out with the sense reversed.
            r.cullingSense = false;
            for (int i = 0; i < 4; ++i)
                lanternWall(ring[(4 - i) % 4], ring[(3 - i + 4) % 4]);
            const float n[2] = {cx, cy + d}, s[2] = {cx, cy - d};
            Triangle(r, n, 19.0f, 0.5f, 1.0f, ne, 17.3f, 1.0f, 0.5f, nw, 17.3f, 0.0f, 0.5f);
            Triangle(r, s, 19.0f, 0.5f, 1.0f, sw, 17.3f, 0.0f, 0.5f, se, 17.3f, 1.0f, 0.5f);
            r.cullingSense = true;
        }
    }

    // The inner faces are drawn in pick passes too, but the floors are not. Here the upper floor
    // appears whether or not a unit stands on it.
    if (hideRoofs || occupancy != 1 || near) {
        if (!near) {
            r.SetColor(0.3f, 0.3f, 0.3f);
            for (int i = 0; i < 4; ++i) {
                const float* a = c[i];
                const float* b = c[(i + 1) % 4];
                r.DrawQuad(a[0], a[1], h, b[0], b[1], h, b[0], b[1], 0.0f, a[0], a[1], 0.0f);
            }
        }
        if (!picking) {
            r.backFaceCulling = false;
            r.SetTexture(Picture(kFloorSlot));
            Floor(r, c, 0.1f);
            r.SetAlpha(kUpperFloorAlpha);
            Floor(r, c, 6.0f);
            r.SetAlpha(1.0f);
            r.backFaceCulling = true;
        }
    }
}
