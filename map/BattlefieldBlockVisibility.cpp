// Which 80-m blocks of the map the view sees: classified only after the view changed, each as a
// box from its lowest ground to the top of the tallest thing standing in it (trees, structures,
// flames and victory flags), widened where a burning cell's flames spread past the block's edge.
#include <algorithm>

#include "battle/Battle.h"
#include "battle/ObjectiveFlag.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/FlameTop.h"
#include "map/MapStructure.h"
#include "map/TreeItem.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"

namespace {

constexpr float kBlockMetres = 80.0f;
// A tree is drawn with the block its trunk stands in (1/80 m).
constexpr float kBlocksPerMetre = 0.0125f;

// Raises the block's top to the height; what lies outside the grid raises nothing.
void Raise(Array2D& tops, int64_t bx, int64_t by, float height)
{
    if (!tops.InBounds(bx, by))
        return;
    float& top = tops.At<float>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    top = std::max(top, height);
}

// Widens the block's box to the spread of the flames reaching past its edges.
void Spread(Array2D& spills, int64_t bx, int64_t by, const FlameReach& reach)
{
    if (!spills.InBounds(bx, by))
        return;
    const float west = kBlockMetres * static_cast<float>(bx), south = kBlockMetres * static_cast<float>(by);
    const float past = std::max(std::max(west - reach.lowX, reach.highX - (west + kBlockMetres)),
                                std::max(south - reach.lowY, reach.highY - (south + kBlockMetres)));
    float& spill = spills.At<float>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    spill = std::max(spill, past);
}

bool SameShape(const Array2D& a, const Array2D& b)
{
    return a.Rows() == b.Rows() && a.Columns() == b.Columns();
}

} // namespace

void Battlefield::BuildBlockTreeTops()
{
    blockTreeTop_.Free();
    if (blockHighest_.IsEmpty() || !blockTreeTop_.Allocate(4, blockHighest_.Rows(), blockHighest_.Columns()))
        return;
    blockTreeTop_.CopyFrom(blockHighest_.ElementAt(0, 0));
    if (!featureItems_)
        return;
    for (int k = 0; k < featureItems_->Count(); ++k) {
        const auto* tree = static_cast<const TreeItem*>(featureItems_->GetAt(k));
        const float fx = tree->x * kBlocksPerMetre, fy = tree->y * kBlocksPerMetre;
        if (fx >= 0.0f && fy >= 0.0f)
            Raise(blockTreeTop_, static_cast<int64_t>(fx), static_cast<int64_t>(fy), tree->TopHeight());
    }
}

void Battlefield::UpdateBlockTops()
{
    const Array2D& base = SameShape(blockTreeTop_, blockHighest_) ? blockTreeTop_ : blockHighest_;
    if (!SameShape(blockTop_, base) && !blockTop_.Allocate(4, base.Rows(), base.Columns()))
        return;
    blockTop_.CopyFrom(base.ElementAt(0, 0));
    if (!SameShape(blockSpill_, base) && !blockSpill_.Allocate(4, base.Rows(), base.Columns()))
        blockTop_.Free();
    if (blockTop_.IsEmpty())
        return;
    for (uint32_t k = 0; k < blockSpill_.Count(); ++k)
        blockSpill_.As<float>()[k] = 0.0f;
    // A structure is drawn with the block of its cell.
    for (int k = 0; structures_ && k < structures_->Count(); ++k) {
        const auto* structure = static_cast<const MapStructure*>(structures_->GetAt(k));
        Raise(blockTop_, structure->cellX / 4, structure->cellY / 4, structure->TopHeight());
    }
    // A burning cell's flames are drawn with the block of the cell, the boxes of flame seen from
    // high up reaching past its edge; they start, grow and come back on a rewind, each of which
    // asks for a new classification.
    if (!cellEffect_.IsEmpty()) {
        for (int32_t x = 0; x < width_; ++x) {
            for (int32_t y = 0; y < height_; ++y) {
                if (cellEffect_.At<uint8_t>(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0)
                    continue;
                const FlameReach reach = CellFlameReach(*this, x, y);
                Raise(blockTop_, x >> 2, y >> 2, reach.top);
                Spread(blockSpill_, x >> 2, y >> 2, reach);
            }
        }
    }
    if (!gBattle || gBattle->GetBattlefield() != this)
        return;
    // A flag is drawn with the block of its foot.
    const ObjectList& flags = gBattle->ObjectiveFlags();
    for (int k = 0; k < flags.Count(); ++k) {
        const auto* flag = static_cast<const ObjectiveFlag*>(flags.GetAt(k));
        const float fx = flag->x * kBlocksPerMetre, fy = flag->y * kBlocksPerMetre;
        if (fx >= 0.0f && fy >= 0.0f && fx < 1.0e6f && fy < 1.0e6f)
            Raise(blockTop_, static_cast<int64_t>(fx), static_cast<int64_t>(fy), VictoryFlagTop(*flag));
    }
}

bool Battlefield::BlockBox(uint32_t bx, uint32_t by, BoundingBox* box) const
{
    if (!blockLowest_.InBounds(bx, by) || !blockHighest_.InBounds(bx, by))
        return false;
    const float lo = blockLowest_.At<float>(bx, by);
    const bool topped = blockTop_.InBounds(bx, by) && SameShape(blockTop_, blockSpill_);
    const float hi = topped ? blockTop_.At<float>(bx, by) : blockHighest_.At<float>(bx, by);
    const float size = kBlockMetres + (topped ? 2.0f * blockSpill_.At<float>(bx, by) : 0.0f);
    // A short last row of blocks is still centred as a whole one.
    const auto cx = static_cast<float>(static_cast<int32_t>(kBlockMetres * static_cast<float>(bx) + 40.0f));
    const auto cy = static_cast<float>(static_cast<int32_t>(kBlockMetres * static_cast<float>(by) + 40.0f));
    box->Set(cx, cy, lo, size, size, hi - lo);
    return true;
}

void Battlefield::UpdateBlockVisibility()
{
    BoundingBox box;
    if (!viewDirty_)
        return;
    viewDirty_ = 0;
    if (blockVisibility_.IsEmpty() || blockLowest_.IsEmpty() || blockHighest_.IsEmpty())
        return;
    const uint32_t columns = blockVisibility_.Columns();
    const uint32_t rows = blockVisibility_.Rows();
    if (blockLowest_.Rows() < rows || blockLowest_.Columns() < columns || blockHighest_.Rows() < rows ||
        blockHighest_.Columns() < columns)
        return;
    UpdateBlockTops();
    for (uint32_t bx = rows; bx-- > 0;) {
        for (uint32_t by = columns; by-- > 0;) {
            BlockBox(bx, by, &box);
            bool partlyOutside = false;
            uint8_t visibility = 0;
            if (box.IsVisible(&partlyOutside))
                visibility = partlyOutside ? 1 : 2;
            blockVisibility_.At<uint8_t>(bx, by) = visibility;
        }
    }
    // A pick classifies against its own narrow view; the next drawn frame classifies again for
    // the whole pane, or its ground would keep the pick's few blocks.
    if (gRenderer && gRenderer->pickMode != 0)
        viewDirty_ = 1;
}
