// The ground pass: the map's 80-m blocks, each drawn as cheaply as its shape allows. A level block
// (or a level half-block or cell) is one flat quad, an uneven 20-m cell a fan of four triangles
// round its centre, and a far block only a few pixels wide one coarse fan.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

// One ground texture spans 4 x 4 cells; these are its quarter lines. The ground pictures repeat
// without a seam, so a block's picture ends where the next one's begins: drawn in from the edges,
// the pictures of two blocks would skip three texels between them, a line across the ground at
// every block's edge.
constexpr float kEdge[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr int32_t kBlockCells[3] = {1, 2, 4};
constexpr float kBlockMetres[3] = {20.0f, 40.0f, 80.0f};
// A far block is drawn as one fan only when it would be a few pixels wide.
constexpr float kFarBlockScale = 0.034f;
constexpr float kFarBlockDistance = 400.0f;
constexpr int32_t kTopDownLevel = 5;

// The texture coordinates of a cell fan (centre, then the corners round and back to the first)
// for each of the 16 places a cell can take in its texture.
struct CellFanTable {
    float uv[16][12];
    CellFanTable()
    {
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 4; ++b) {
                float* t = uv[a * 4 + b];
                const float row[12] = {(a + 0.5f) / 4.0f, (b + 0.5f) / 4.0f, kEdge[a],     kEdge[b],
                                       kEdge[a],          kEdge[b + 1],      kEdge[a + 1], kEdge[b + 1],
                                       kEdge[a + 1],      kEdge[b],          kEdge[a],     kEdge[b]};
                std::copy(row, row + 12, t);
            }
        }
    }
};

const CellFanTable& CellFans()
{
    static const CellFanTable table;
    return table;
}

bool Picking()
{
    return gRenderer && gRenderer->pickMode != 0;
}

SideNumber Side()
{
    return Battlefield::ViewedSide();
}

} // namespace

int32_t Battlefield::HeightBandOf(float height) const
{
    const float unit = heightUnit_ != 0.0f ? heightUnit_ : kDefaultHeightUnit;
    return static_cast<int32_t>((height / unit + 3.01f) * (1.0f / 3.0f));
}

void Battlefield::SetGroundTexture(float height)
{
    const int32_t kind = GroundKindOfBand(HeightBandOf(height));
    if (gRenderer)
        gRenderer->SetTexture(groundTextures_[kind]);
}

bool Battlefield::IsTextureKindUsed(int32_t kind) const
{
    for (const uint8_t entry : heightBandKind_)
        if (entry == kind)
            return true;
    return false;
}

void Battlefield::BuildHeightBandTable()
{
    // The 20 kinds are spread evenly over the bands from the map's lowest ground (kind 0) to its
    // highest (kind 19), so that a hilly map runs through the whole range from the valley floor
    // to its tops; bands below and above take the ends. A map on one band shows kind 0 only.
    int32_t low = 19, high = 0;
    const auto widen = [&](float h) {
        const int32_t band = std::clamp(HeightBandOf(h), 0, 19);
        low = std::min(low, band);
        high = std::max(high, band);
    };
    for (int32_t x = 0; x < width_ && !elevation_.IsEmpty(); ++x)
        for (int32_t y = 0; y < height_; ++y)
            widen(Elevation(x, y));
    for (int32_t x = 0; x <= width_ && !cornerHeight_.IsEmpty(); ++x)
        for (int32_t y = 0; y <= height_; ++y)
            widen(CornerHeight(x, y));
    if (low >= high) {
        std::fill(std::begin(heightBandKind_), std::end(heightBandKind_), 0);
        return;
    }
    const int32_t span = high - low;
    for (int32_t band = 0; band < kGroundKinds; ++band) {
        const int32_t step = std::clamp(band - low, 0, span);
        heightBandKind_[band] = static_cast<uint8_t>(step * (kGroundKinds - 1) / span);
    }
}

int32_t Battlefield::GroundTextureBase()
{
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    if (condition >= 6 && condition <= 8)
        return 1660;
    if (condition == 4 || condition == 5)
        return 1640;
    if (gBattle && (gBattle->season == 2 || gBattle->season == 3))
        return 1620;
    return 1600;
}

void Battlefield::BuildFlatnessGrids()
{
    const int32_t w = width_, h = height_;
    for (int level = 0; level < 3; ++level) {
        const int32_t s = kBlockCells[level];
        const int32_t bw = (w + s - 1) / s, bh = (h + s - 1) / s;
        if (!flatness_[level].Allocate(2, static_cast<uint32_t>(std::max(bw, 1)),
                                       static_cast<uint32_t>(std::max(bh, 1))))
            return;
        for (int32_t i = 0; i < bw; ++i) {
            for (int32_t j = 0; j < bh; ++j) {
                int16_t value = kNotLevel;
                if (level == 0) {
                    const float e = Elevation(i, j);
                    if (e == CornerHeight(i, j) && e == CornerHeight(i + 1, j) &&
                        e == CornerHeight(i, j + 1) && e == CornerHeight(i + 1, j + 1))
                        value = static_cast<int16_t>(std::lround(std::clamp(e, -30000.0f, 30000.0f)));
                } else if (2 * i + 1 < (w + kBlockCells[level - 1] - 1) / kBlockCells[level - 1] &&
                           2 * j + 1 < (h + kBlockCells[level - 1] - 1) / kBlockCells[level - 1] &&
                           (i + 1) * s <= w && (j + 1) * s <= h) {
                    // Level when its four children are level at one height, first cell's too.
                    const Array2D& below = flatness_[level - 1];
                    const int16_t first = below.At<int16_t>(2 * i, 2 * j);
                    bool level_ = first != kNotLevel;
                    for (int a = 0; a < 2 && level_; ++a)
                        for (int b = 0; b < 2 && level_; ++b)
                            level_ = below.At<int16_t>(2 * i + a, 2 * j + b) == first;
                    // Whole metres may round two heights together: the cells must truly agree.
                    if (level_) {
                        const float e = Elevation(i * s, j * s);
                        for (int32_t x = i * s; x < (i + 1) * s && level_; ++x)
                            for (int32_t y = j * s; y < (j + 1) * s && level_; ++y)
                                level_ = Elevation(x, y) == e;
                    }
                    if (level_)
                        value = first;
                }
                flatness_[level].At<int16_t>(i, j) = value;
            }
        }
    }
    const int32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    if (farBlockMarks_.Allocate(1, static_cast<uint32_t>(std::max(bw, 1)),
                                static_cast<uint32_t>(std::max(bh, 1))))
        farBlockMarks_.Clear();
    BuildHeightBandTable();
}

void Battlefield::DrawGround()
{
    if (!gRenderer || flatness_[2].IsEmpty() || blockVisibility_.IsEmpty())
        return;
    const int32_t bw = static_cast<int32_t>(flatness_[2].Rows());
    const int32_t bh = static_cast<int32_t>(flatness_[2].Columns());
    for (int32_t i = bw - 1; i >= 0; --i) {
        for (int32_t j = bh - 1; j >= 0; --j) {
            farBlockMarks_.At<uint8_t>(i, j) = 0;
            const uint8_t v = blockVisibility_.InBounds(i, j) ? blockVisibility_.At<uint8_t>(i, j) : 0;
            if (v == 0)
                continue;
            const bool partlyOutside = v == 1;
            if (flatness_[2].At<int16_t>(i, j) == kNotLevel)
                DrawGroundBlock(2, i, j, partlyOutside);
            else
                DrawFlatBlock(2, i, j, partlyOutside);
        }
    }
}

void Battlefield::DrawFlatBlock(int32_t level, int32_t i, int32_t j, bool partlyOutside)
{
    Renderer& r = *gRenderer;
    const int32_t s = kBlockCells[level];
    const float size = kBlockMetres[level];
    const int32_t ci = i * s, cj = j * s;
    const float x = kCellMetres * static_cast<float>(ci), y = kCellMetres * static_cast<float>(cj);
    const float e = Elevation(ci, cj);
    SetGroundTexture(e);
    const float uLow = kEdge[ci % 4], uHigh = kEdge[ci % 4 + s];
    const float vLow = kEdge[cj % 4], vHigh = kEdge[cj % 4 + s];
    const bool wholly = !partlyOutside && r.pickMode == 0;
    if (wholly)
        r.nearTest = false;
    r.DrawTexturedQuad(x, y, e, uLow, vLow, x, y + size, e, uLow, vHigh, x + size, y + size, e, uHigh, vHigh,
                       x + size, y, e, uHigh, vLow);
    if (wholly)
        r.nearTest = true;
}

void Battlefield::DrawGroundCell(int32_t i, int32_t j, bool partlyOutside)
{
    const float x = kCellMetres * static_cast<float>(i), y = kCellMetres * static_cast<float>(j);
    const float c00 = CornerHeight(i, j), c01 = CornerHeight(i, j + 1);
    const float c11 = CornerHeight(i + 1, j + 1), c10 = CornerHeight(i + 1, j);
    const float e = Elevation(i, j);
    SetGroundTexture(e);
    const float positions[18] = {x + 10.0f, y + 10.0f, e,   x,         y, c00, x, y + 20.0f, c01,
                                 x + 20.0f, y + 20.0f, c11, x + 20.0f, y, c10, x, y,         c00};
    gRenderer->DrawTexturedFan(partlyOutside, 4, positions, CellFans().uv[(i % 4) * 4 + j % 4]);
}

void Battlefield::DrawGroundBlock(int32_t level, int32_t i, int32_t j, bool partlyOutside)
{
    if (level == 2) {
        const SideNumber side = Side();
        const float cx = 80.0f * static_cast<float>(i) + 40.0f, cy = 80.0f * static_cast<float>(j) + 40.0f;
        const bool unlimited = !gGameContext || gGameContext->Option(kOptionHorizon) == 0;
        // Far on every side of the camera, not only beyond it along both axes.
        if (viewLevel_[side] < kTopDownLevel && !unlimited &&
            std::fabs(cx - cameraX_[side]) > kFarBlockDistance &&
            std::fabs(cy - cameraY_[side]) > kFarBlockDistance &&
            ViewDistanceTo(cx, cy, 0.0f) < kFarBlockScale) {
            farBlockMarks_.At<uint8_t>(i, j) = 1;
            const float x0 = 80.0f * static_cast<float>(i), y0 = 80.0f * static_cast<float>(j);
            const float x1 = x0 + 80.0f, y1 = y0 + 80.0f;
            const int32_t I0 = 4 * i, J0 = 4 * j;
            const int32_t I1 = std::min(4 * i + 4, width_), J1 = std::min(4 * j + 4, height_);
            // On a map whose last block is cut short by more than half, the centre corner lies
            // past the last corner line; it is taken on that line, as the outer corners are.
            const float hc = CornerHeight(std::min(4 * i + 2, width_), std::min(4 * j + 2, height_));
            SetGroundTexture(hc);
            const float positions[18] = {x0 + 40.0f, y0 + 40.0f, hc,
                                         x1,         y1,         CornerHeight(I1, J1),
                                         x1,         y0,         CornerHeight(I1, J0),
                                         x0,         y0,         CornerHeight(I0, J0),
                                         x0,         y1,         CornerHeight(I0, J1),
                                         x1,         y1,         CornerHeight(I1, J1)};
            // The whole picture, edge to edge, as the near blocks take it (see kEdge).
            static constexpr float kFarUv[12] = {0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f,
                                                 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
            gRenderer->DrawTexturedFan(partlyOutside, 4, positions, kFarUv);
            return;
        }
    }
    const Array2D& children = flatness_[level - 1];
    for (int a = 0; a < 2; ++a) {
        for (int b = 0; b < 2; ++b) {
            const int32_t ci = 2 * i + a, cj = 2 * j + b;
            if (!children.InBounds(ci, cj))
                continue;
            if (children.At<int16_t>(ci, cj) != kNotLevel) {
                DrawFlatBlock(level - 1, ci, cj, partlyOutside);
            } else if (level - 1 > 0) {
                DrawGroundBlock(level - 1, ci, cj, partlyOutside);
            } else {
                // Water and like cells show their own surface, not the ground under it; a pick
                // still hits the ground there.
                const CellRecord& cell = Cell(ci, cj);
                const int32_t code = cell.terrainCode;
                if ((code == 23 || code == 37 || code == 40) && cell.baseShape <= 0 && !Picking())
                    continue;
                DrawGroundCell(ci, cj, partlyOutside);
            }
        }
    }
}
