// The terrain feature pass: each cell's two feature layers and its edge overlays, laid over the
// ground a little above it so that they never sink into it, however far away.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

constexpr float kIn = 0.012f, kOut = 0.988f;
// Texture coordinates of a cell (centre, then corners (x, y), (x, y + 20), (x + 20, y + 20),
// (x + 20, y) and the first again) for rotations 0 to 3, then mirrored; rows 8 to 15 the same
// without the inset, for the raised features and the edge overlays.
struct FeatureRows {
    float uv[16][12];
    FeatureRows()
    {
        for (int inset = 0; inset < 2; ++inset) {
            const float a = inset == 0 ? kIn : 0.0f, b = inset == 0 ? kOut : 1.0f;
            const float corners[8][8] = {
                {a, a, a, b, b, b, b, a}, {b, a, a, a, a, b, b, b}, {b, b, b, a, a, a, a, b},
                {a, b, b, b, b, a, a, a}, {b, a, b, b, a, b, a, a}, {a, a, b, a, b, b, a, b},
                {a, b, a, a, b, a, b, b}, {b, b, a, b, a, a, b, a},
            };
            for (int row = 0; row < 8; ++row) {
                float* t = uv[inset * 8 + row];
                t[0] = 0.5f;
                t[1] = 0.5f;
                for (int k = 0; k < 8; ++k)
                    t[2 + k] = corners[row][k];
                t[10] = corners[row][0];
                t[11] = corners[row][1];
            }
        }
    }
};

const FeatureRows& Rows()
{
    static const FeatureRows rows;
    return rows;
}

constexpr float kLiftFactor = 0.8f;
constexpr float kRaiseFactor = 0.4f;
constexpr float kWoodThinning[5] = {0.045f, 0.037f, 0.030f, 0.020f, 0.015f};
constexpr int32_t kEdgeOverlayTiles[3] = {25, 12, 71};

bool DrawsNoLayer(int32_t code)
{
    return code == 0 || code == 1 || code == 2 || code == 3 || code == 27 || code == 28 || code == 29;
}

bool IsRaised(int32_t code)
{
    return code == 13 || code == 14 || code == 15;
}

// Low growth and soft ground (soft ground, marsh, a crop field, brush) lie under the snow where
// snow lies: their pictures are of the bare ground, so they are left out and the snow ground shows
// through, as it does around them. Roads, tracks, rubble, fords, rough ground and the woods' own
// winter floor still show.
bool LiesUnderSnow(int32_t code, bool snow)
{
    return snow && (code == 4 || code == 19 || code == 23 || code == 24);
}

} // namespace

void Battlefield::DrawTerrainFeatures()
{
    if (!gRenderer || gRenderer->pickMode != 0 || cells_.IsEmpty() || blockVisibility_.IsEmpty())
        return;
    Renderer& r = *gRenderer;
    const SideNumber side = ViewedSide();
    const int32_t level = viewLevel_[side];
    const int32_t treeDisplay = gGameContext ? gGameContext->Option(kOptionTreeDisplay) : 0;
    const FeatureRows& rows = Rows();
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    const bool snow = condition >= 6 && condition <= 8;
    // The roads, tracks and edge overlays float higher still, above the other layers.
    const float raiseFactor = kRaiseFactor * (level >= 2 ? 2.0f : 1.0f);
    r.PushMatrix();
    for (int32_t bx = (width_ + 3) / 4 - 1; bx >= 0; --bx) {
        for (int32_t by = (height_ + 3) / 4 - 1; by >= 0; --by) {
            const uint8_t v = blockVisibility_.InBounds(bx, by) ? blockVisibility_.At<uint8_t>(bx, by) : 0;
            if (v == 0)
                continue;
            const bool partlyOutside = v == 1;
            const bool far = FarBlockMark(bx, by) != 0;
            for (int32_t cx = std::min(4 * bx + 3, width_ - 1); cx >= 4 * bx; --cx) {
                for (int32_t cy = std::min(4 * by + 3, height_ - 1); cy >= 4 * by; --cy) {
                    const CellRecord& cell = Cell(cx, cy);
                    bool anyOverlay = false;
                    for (uint8_t flag : cell.cornerFlags)
                        anyOverlay = anyOverlay || flag != 0;
                    if (cell.terrainCode == 0 && cell.secondCode == 0 && !anyOverlay)
                        continue;
                    bool flat;
                    if (!far) {
                        flat = flatness_[0].At<int16_t>(cx, cy) != kNotLevel;
                    } else {
                        const int32_t ox = cx - 4 * bx, oy = cy - 4 * by;
                        flat = (ox == 0 || ox == 3) != (oy == 0 || oy == 3);
                    }
                    const float x = kCellMetres * static_cast<float>(cx),
                                y = kCellMetres * static_cast<float>(cy);
                    float centre, c00, c01, c11, c10;
                    if (!far) {
                        centre = Elevation(cx, cy);
                        c00 = CornerHeight(cx, cy);
                        c01 = CornerHeight(cx, cy + 1);
                        c11 = CornerHeight(cx + 1, cy + 1);
                        c10 = CornerHeight(cx + 1, cy);
                    } else {
                        centre = LowDetailCellHeight(cx, cy);
                        c00 = LowDetailCornerHeight(cx, cy);
                        c01 = LowDetailCornerHeight(cx, cy + 1);
                        c11 = LowDetailCornerHeight(cx + 1, cy + 1);
                        c10 = LowDetailCornerHeight(cx + 1, cy);
                    }
                    const float ground[18] = {x + 10.0f, y + 10.0f, centre, x,         y,         c00,
                                              x,         y + 20.0f, c01,    x + 20.0f, y + 20.0f, c11,
                                              x + 20.0f, y,         c10,    x,         y,         c00};
                    // The features float above the ground by the camera's scale at each corner, so
                    // that they never sink into it however far away; taken corner by corner, not
                    // once for a block, the cells of two blocks meet at one height and leave no
                    // seam between them for the ground to show through.
                    float floating[18], raisedUp[18];
                    for (int p = 0; p < 18; p += 3) {
                        const float lift = kLiftFactor * CameraScaleAt(ground[p], ground[p + 1]);
                        floating[p] = raisedUp[p] = ground[p];
                        floating[p + 1] = raisedUp[p + 1] = ground[p + 1];
                        floating[p + 2] = ground[p + 2] + lift;
                        raisedUp[p + 2] = ground[p + 2] + lift * (1.0f + raiseFactor);
                    }
                    bool raised = false;
                    const auto drawCell = [&](const float* uv) {
                        const float* positions = raised ? raisedUp : floating;
                        if (!flat) {
                            r.DrawTexturedFan(partlyOutside, 4, positions, uv);
                            return;
                        }
                        const bool wholly = !partlyOutside && r.pickMode == 0;
                        if (wholly)
                            r.nearTest = false;
                        r.DrawTexturedQuad(positions[3], positions[4], positions[5], uv[2], uv[3],
                                           positions[6], positions[7], positions[8], uv[4], uv[5],
                                           positions[9], positions[10], positions[11], uv[6], uv[7],
                                           positions[12], positions[13], positions[14], uv[8], uv[9]);
                        if (wholly)
                            r.nearTest = true;
                    };
                    for (int32_t k = 0; k < 2; ++k) {
                        const int32_t code = k == 0 ? cell.terrainCode : cell.secondCode;
                        if (k == 1 && code == 0)
                            break;
                        // Far woods drop their floor when their trees stand on it.
                        if (k == 0 && level < 5 && treeDisplay > 0 && code >= 20 && code <= 22 &&
                            ViewDistanceTo(x + 10.0f, y + 10.0f, 0.0f) < kWoodThinning[level])
                            continue;
                        if (!DrawsNoLayer(code) && !LiesUnderSnow(code, snow)) {
                            // A code without a tile (its slot is -1, before the table's first entry)
                            // draws no layer; its overlays still follow.
                            if (PictureResource* texture = TileTexture(TileTextureOf(cell, k))) {
                                r.SetTexture(texture);
                                const bool raise = IsRaised(code);
                                if (raise)
                                    raised = true;
                                const int mirror = (k == 0 ? cell.baseMirror : cell.featureMirror) ? 4 : 0;
                                const int rotation = (k == 0 ? cell.baseRotation : cell.featureRotation) & 3;
                                drawCell(rows.uv[mirror + rotation + (raise ? 8 : 0)]);
                            }
                        }
                        if (k == 0) {
                            for (int e = 0; e < 4; ++e) {
                                for (int t = 0; t < 3; ++t) {
                                    if (!cell.cornerFlags[3 * e + t])
                                        continue;
                                    raised = true;
                                    if (PictureResource* overlay = TileTexture(kEdgeOverlayTiles[t])) {
                                        r.SetTexture(overlay);
                                        drawCell(rows.uv[8 + e]);
                                    }
                                }
                            }
                        }
                        raised = false;
                    }
                }
            }
        }
    }
    r.PopMatrix();
}
