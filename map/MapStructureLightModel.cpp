// The light structures' model (four walls, two gables and a ridge roof), the ground shadow that
// follows every standing structure, and the jagged wall pieces left standing on a ruin.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"

namespace {

// Walls drawn over an occupied or near structure let the inside show.
constexpr float kSeeThroughAlpha = 0.45f;

// One broken outline per row: p says how far along the wall each column stands, as a fraction of
// its length, and q how high the wall still reaches there, from 0 to 1. DrawRuinWall picks one row
// and joins its columns.
struct WallProfiles {
    bool built = false;
    float p[MapStructure::kProfiles][MapStructure::kProfileColumns] = {};
    float q[MapStructure::kProfiles][MapStructure::kProfileColumns] = {};
};

WallProfiles& Profiles()
{
    // The table is filled on the first call and then shared by all structures. Filling it again
    // would change the outline of ruins already on screen.
    static WallProfiles table;
    if (table.built)
        return table;
    table.built = true;
    // The outline is a look, not a rule: it comes from the presentation generator, so that the
    // first ruin drawn never moves the battle's numbers.
    RandomStream& random = gPresentationRandom;
    // One forty-ninth of the wall's length, so column 49 lands on the far end and column 10 starts
    // from about 0.204.
    constexpr float kStep = 0.020408163f;
    for (int r = 0; r < MapStructure::kProfiles; ++r) {
        for (int k = 0; k < MapStructure::kProfileColumns; ++k) {
            float p = static_cast<float>(k) * kStep;
            // The first and last columns are not shifted, so the outline still meets the wall's
            // corners. Taking off half a step centres the random shift on the even position.
            if (k > 0 && k < MapStructure::kProfileColumns - 1)
                p += random.Float(kStep) - 0.010204081f;
            table.p[r][k] = p;
            float q;
            // The first column has no left neighbour, so it must draw a fresh height. Later
            // columns do so about one time in twenty, which makes the sudden breaks in the
            // outline.
            if (k == 0 || random.Unit() < 0.05f) {
                const float a = random.Float(1.0f);
                // Three times in four the lower of two draws is used, which favours low stumps:
                // draws of 0.7 and 0.3 give 0.3.
                if (random.Unit() < 0.75f) {
                    const float b = random.Float(1.0f);
                    q = a < b ? a : b;
                } else {
                    q = a;
                }
            } else {
                // Otherwise the height wanders by up to a tenth from its left neighbour. The
                // limits keep it a fraction: 0.95 with a draw of 0.2 gives 1.05, which is cut to
                // 1.
                q = table.q[r][k - 1] + random.Float(0.2f) - 0.1f;
                if (q < 0.0f)
                    q = 0.0f;
                if (q > 1.0f)
                    q = 1.0f;
            }
            table.q[r][k] = q;
        }
    }
    return table;
}

int32_t ViewLevel(const Battlefield* map)
{
    // Without a map the level is 0, which stays under both roof thresholds in DrawLightModel.
    return map ? map->ViewLevel(Battlefield::ViewedSide()) : 0;
}

bool GameOption(int offset)
{
    // Without a game context an option reads as off: no shadow is drawn and roofs are not hidden
    // by choice.
    return gGameContext && gGameContext->Option(offset) != 0;
}

} // namespace

// Accepts numbers outside the table: a negative r becomes 0 and a large one wraps round, while k
// is held at the nearest end column. The first call may build the table.
void MapStructure::WallProfile(int32_t r, int32_t k, float& p, float& q)
{
    const WallProfiles& table = Profiles();
    r = r < 0 ? 0 : r % kProfiles;
    k = k < 0 ? 0 : (k >= kProfileColumns ? kProfileColumns - 1 : k);
    p = table.p[r][k];
    q = table.q[r][k];
}

int32_t MapStructure::ProfileOf(int32_t x, int32_t y, int32_t seed)
{
    const int32_t sum = 41 * x + 31 * y + seed;
    // The remainder of a negative sum is negative in C++, so kProfiles is added and the remainder
    // taken again to get a valid row. The same cell and seed give the same outline on each draw,
    // so a ruin keeps its shape.
    return (sum % kProfiles + kProfiles) % kProfiles;
}

// Draws one broken wall from (x0, y0) to (x1, y1), with its foot at height 0 and its top following
// the profile chosen by cell and seed. The kind and solid set the wall height, the part of the
// picture used and a shape factor f per column. perQuad chooses separate quads instead of one
// strip.
void MapStructure::DrawRuinWall(bool perQuad, float h, int32_t row, int32_t seed, float x0, float y0,
                                float x1, float y1)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const WallProfiles& table = Profiles();
    float height, top;
    float f[kProfileColumns];
    if (kind == 48) {
        height = h * 0.5f;
        top = row == 1 ? 0.36f : 0.5f;
        // A parabola that leaves the ends higher than the middle: f is 1.8 at t = 0 and t = 1, and
        // about 1.0 at t = 0.5.
        for (int k = 1; k < kProfileColumns; ++k) {
            const float t = static_cast<float>(k - 1) / 48.0f;
            f[k] = 1.8f - 3.1773f * t + 3.1773f * t * t;
        }
    } else if (solid) {
        height = h * 0.4f;
        top = 0.4f;
        // The same idea with a steeper curve: f is 2.5 at both ends and about 1.0 in the middle.
        // With the 0.4 above, a column with q = 1 reaches the full h at the ends and 0.4 h
        // halfway.
        for (int k = 1; k < kProfileColumns; ++k) {
            const float t = static_cast<float>(k - 1) / 48.0f;
            f[k] = 2.5f - 10.167f * t + 26.833f * t * t - 33.333f * t * t * t + 16.667f * t * t * t * t;
        }
        // Changes just the picture chosen below; the height and top are already set.
        if (kind == 46)
            row = 0;
    } else {
        // The picture shares of 1.0 and 0.65 match those DrawLightModel uses for full walls, so
        // the pattern keeps its scale when a wall turns into a ruin.
        height = h;
        top = row == 1 ? 1.0f : 0.65f;
        for (int k = 1; k < kProfileColumns; ++k)
            f[k] = 1.0f;
    }
    // The curves start at column 1, so column 0 gets its factor here for each case. The strip
    // reads it; the quads do not.
    f[0] = 1.0f;
    // A ruin always shows the worn look.
    r.SetTexture(RowPicture(row, 1));
    // A lone wall is seen from both sides, so culling is turned off for it. The caller's setting
    // is put back at the end, after either drawing path.
    const bool culling = r.backFaceCulling;
    r.backFaceCulling = false;
    const int32_t profile = ProfileOf(cellX, cellY, seed);
    const float* p = table.p[profile];
    const float* q = table.q[profile];
    const float dx = x1 - x0, dy = y1 - y0;
    if (!perQuad) {
        float positions[kProfileColumns * 2 * 3], texCoords[kProfileColumns * 2 * 2];
        for (int k = 0; k < kProfileColumns; ++k) {
            // Each column adds two vertices, top then bottom: six position floats and four texture
            // floats.
            float* top3 = positions + 6 * k;
            float* top2 = texCoords + 4 * k;
            top3[0] = top3[3] = x0 + p[k] * dx;
            top3[1] = top3[4] = y0 + p[k] * dy;
            top3[2] = height * q[k] * f[k];
            top3[5] = 0.0f;
            top2[0] = top2[2] = p[k];
            // Uses the same q and f as the height above, so the picture is cut off at the broken
            // edge rather than squeezed under it.
            top2[1] = top * q[k] * f[k];
            top2[3] = 0.0f;
        }
        // A strip of n vertices makes n - 2 triangles, and there are two vertices per column.
        r.DrawTexturedStrip(false, 2 * kProfileColumns - 2, positions, texCoords);
    } else {
        for (int k = 1; k < kProfileColumns; ++k) {
            const float ax = x0 + p[k - 1] * dx, ay = y0 + p[k - 1] * dy;
            const float bx = x0 + p[k] * dx, by = y0 + p[k] * dy;
            // Both top corners of a quad take the shape factor of its right column.
            r.DrawTexturedQuad(ax, ay, 0.0f, p[k - 1], 0.0f, ax, ay, height * q[k - 1] * f[k], p[k - 1],
                               top * q[k - 1] * f[k], bx, by, height * q[k] * f[k], p[k], top * q[k] * f[k],
                               bx, by, 0.0f, p[k], 0.0f);
        }
    }
    r.backFaceCulling = culling;
}

// Draws a flat shadow as the footprint plus two quads that sweep its edges along the light's
// offset. Nothing is drawn when the option is off, when weatherCode is not 0 or under light
// condition 3.
void MapStructure::DrawShadow()
{
    if (!gRenderer || !map_ || !gBattle || !GameOption(kOptionBuildingShadows) || gBattle->weatherCode != 0)
        return;
    float dx, dy;
    // The light condition sets how far the footprint is shifted: the sign of dx picks the side,
    // while dy is positive in each case.
    switch (gBattle->lightCondition) {
    case 0:
        dx = -1.0f, dy = 0.45f;
        break;
    case 2:
        dx = 1.0f, dy = 0.45f;
        break;
    case 3:
        return;
    default:
        dx = -0.4f, dy = 0.35f;
        break;
    }
    Renderer& r = *gRenderer;
    const float(&c)[4][2] = corners;
    float s[4][2];
    for (int i = 0; i < 4; ++i) {
        s[i][0] = c[i][0] + dx;
        s[i][1] = c[i][1] + dy;
    }
    const float mx = (c[0][0] + c[2][0]) * 0.5f, my = (c[0][1] + c[2][1]) * 0.5f;
    // The lift grows with the camera scale at the footprint's middle. Taking off baseHeight turns
    // ground heights into heights above the structure's own base. The ground is read per corner,
    // so the shadow follows a slope.
    const float lift = map_->CameraScaleAt(mx, my) * 0.35f - baseHeight;
    const auto z = [&](const float* point) {
        return static_cast<float>(map_->GroundHeight(point[0], point[1])) + lift;
    };
    r.SetColor(0.0f, 0.0f, 0.0f);
    r.SetAlpha(0.22f);
    r.DrawQuad(c[0][0], c[0][1], z(c[0]), c[1][0], c[1][1], z(c[1]), c[2][0], c[2][1], z(c[2]), c[3][0],
               c[3][1], z(c[3]));
    // Finds the corner furthest along the shadow's x direction; on a tie the higher y wins. For
    // corners (0,0), (1,0), (1,1), (0,1) and dx = -1, corner 3 leads, with corner 0 next and
    // corner 2 before it.
    int lead = 0;
    for (int i = 1; i < 4; ++i) {
        const bool better = dx < 0.0f ? c[i][0] < c[lead][0] : c[i][0] > c[lead][0];
        if (better || (c[i][0] == c[lead][0] && c[i][1] > c[lead][1]))
            lead = i;
    }
    // Adding 3 steps back one corner without giving a negative index.
    const int next = (lead + 1) % 4, prev = (lead + 3) % 4;
    const auto quad = [&](const float* a, const float* b, const float* d, const float* e) {
        r.DrawQuad(a[0], a[1], z(a), b[0], b[1], z(b), d[0], d[1], z(d), e[0], e[1], z(e));
    };
    // Sweeps the two edges that meet at the leading corner. The point orders differ so that both
    // quads wind the same way as the footprint; reversing one could lose it to face culling.
    quad(c[lead], s[lead], s[next], c[next]);
    quad(c[lead], c[prev], s[prev], s[lead]);
    r.SetAlpha(1.0f);
}

// Draws walls, then gables and roof, then inner faces and floor. During picking, see-through parts
// are left out so that they cannot be hit in place of what lies behind them. Each step puts alpha
// and culling back to fixed values, not to the caller's.
void MapStructure::DrawLightModel(bool near)
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const bool picking = r.pickMode != 0;
    const bool x = SeeThrough();
    const int32_t level = ViewLevel(map_);
    const bool hideRoofs = GameOption(kOptionHideRoofs);
    // h is the wall top, eave and ridge are the roof's heights, and vg and ve are the shares of
    // the picture used on gable and eave walls. A gable triangle goes on from vg to 1.
    float h = 3.6f, eave = 3.6f, ridge = 6.0f, vg = 0.65f, ve = 1.0f;
    // The walls are cut to a quarter, 0.9 of 3.6, and the picture share drops to 0.25 for the long
    // walls to match. Eave and ridge stay as they are.
    if (occupancy == 0 && !x) {
        h = 0.9f;
        vg = ve = 0.25f;
    }
    // Applied after the cut, so both can count: 0.9 becomes 0.63. Picture shares stay, as the
    // whole picture shrinks with the walls.
    if (kind == 65) {
        h *= 0.7f;
        eave *= 0.7f;
        ridge *= 0.7f;
    }
    const int j = WornColumn();
    const float(&c)[4][2] = corners;

    if (!((x || near) && picking)) {
        if (near)
            r.cullingSense = false;
        if (x || near)
            r.SetAlpha(kSeeThroughAlpha);
        r.SetTexture(RowPicture(0, j));
        r.DrawTexturedQuad(c[0][0], c[0][1], 0.0f, 1.0f, 0.0f, c[1][0], c[1][1], 0.0f, 0.0f, 0.0f, c[1][0],
                           c[1][1], h, 0.0f, vg, c[0][0], c[0][1], h, 1.0f, vg);
        r.SetTexture(RowPicture(1, j));
        r.DrawTexturedQuad(c[1][0], c[1][1], 0.0f, 1.0f, 0.0f, c[2][0], c[2][1], 0.0f, 0.0f, 0.0f, c[2][0],
                           c[2][1], h, 0.0f, ve, c[1][0], c[1][1], h, 1.0f, ve);
        // The opposite eave wall shares the row 1 picture still set from the wall before, so these
        // two calls must stay together.
        r.DrawTexturedQuad(c[3][0], c[3][1], 0.0f, 0.0f, 0.0f, c[0][0], c[0][1], 0.0f, 1.0f, 0.0f, c[0][0],
                           c[0][1], h, 1.0f, ve, c[3][0], c[3][1], h, 0.0f, ve);
        r.SetTexture(RowPicture(2, j));
        r.DrawTexturedQuad(c[2][0], c[2][1], 0.0f, 1.0f, 0.0f, c[3][0], c[3][1], 0.0f, 0.0f, 0.0f, c[3][0],
                           c[3][1], h, 0.0f, vg, c[2][0], c[2][1], h, 1.0f, vg);
        r.SetAlpha(1.0f);
        r.cullingSense = true;
    }

    // With occupancy 0 the roof goes at level 2, or at level 5 when seen through: at level 3 it is
    // hidden unless x is set.
    const bool roofHidden = hideRoofs || (occupancy == 0 && level >= (x ? 5 : 2));
    if (!roofHidden) {
        // The ridge runs between the midpoints of the two gable edges.
        const float m01[2] = {(c[0][0] + c[1][0]) * 0.5f, (c[0][1] + c[1][1]) * 0.5f};
        const float m23[2] = {(c[2][0] + c[3][0]) * 0.5f, (c[2][1] + c[3][1]) * 0.5f};
        if (occupancy != 0 || ((x || near) && !picking)) {
            if (x || near) {
                r.SetAlpha(kSeeThroughAlpha);
                r.backFaceCulling = false;
            }
            // The first gable keeps the picture of the last wall.
            r.SetTexture(RowPicture(2, j));
            r.DrawTexturedTriangle(c[2][0], c[2][1], h, 1.0f, vg, c[3][0], c[3][1], h, 0.0f, vg, m23[0],
                                   m23[1], ridge, 0.5f, 1.0f);
            r.SetTexture(RowPicture(0, j));
            r.DrawTexturedTriangle(c[0][0], c[0][1], h, 1.0f, vg, c[1][0], c[1][1], h, 0.0f, vg, m01[0],
                                   m01[1], ridge, 0.5f, 1.0f);
            if (x || near) {
                r.SetAlpha(1.0f);
                r.backFaceCulling = true;
            }
        }
        if (!(x && picking)) {
            // At low levels the roof may be seen from beneath, so its back faces are drawn too.
            if ((occupancy == 0 || near) && level < 2)
                r.backFaceCulling = false;
            if (x && level >= 2 && level < 5)
                r.SetAlpha(kSeeThroughAlpha);
            r.SetTexture(Picture(kMainSlot));
            // The roof picture repeats twice each way, but once for kind 65.
            const float t = kind == 65 ? 1.0f : 2.0f;
            r.DrawTexturedQuad(c[0][0], c[0][1], eave, 0.0f, 0.0f, m01[0], m01[1], ridge, 0.0f, t, m23[0],
                               m23[1], ridge, t, t, c[3][0], c[3][1], eave, t, 0.0f);
            r.DrawTexturedQuad(c[1][0], c[1][1], eave, t, 0.0f, c[2][0], c[2][1], eave, 0.0f, 0.0f, m23[0],
                               m23[1], ridge, 0.0f, t, m01[0], m01[1], ridge, t, t);
            r.SetAlpha(1.0f);
            r.backFaceCulling = true;
        }
    }

    if (hideRoofs || occupancy == 0 || near) {
        if (!near) {
            if (kind == 45)
                r.SetColor(0.2f, 0.1f, 0.05f);
            else
                r.SetColor(0.3f, 0.3f, 0.3f);
            for (int i = 0; i < 4; ++i) {
                const float* a = c[i];
                const float* b = c[(i + 1) % 4];
                // Starts at the top edge, the reverse of the textured walls' winding, so these
                // quads face inward and give the walls a plain inside.
                r.DrawQuad(a[0], a[1], h, b[0], b[1], h, b[0], b[1], 0.0f, a[0], a[1], 0.0f);
            }
        }
        if (!picking) {
            r.SetTexture(Picture(kFloorSlot));
            r.DrawTexturedQuad(c[0][0], c[0][1], 0.1f, 0.0f, 0.0f, c[1][0], c[1][1], 0.1f, 0.0f, 1.0f,
                               c[2][0], c[2][1], 0.1f, 1.0f, 1.0f, c[3][0], c[3][1], 0.1f, 1.0f, 0.0f);
        }
    }
}
