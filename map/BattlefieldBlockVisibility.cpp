// Which 80-m blocks of the map the view sees: classified only after the view changed.
#include "map/Battlefield.h"
#include "render/BoundingBox.h"
#include "render/Renderer.h"

namespace {

constexpr float kBlockMetres = 80.0f;

} // namespace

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
    for (uint32_t bx = rows; bx-- > 0;) {
        for (uint32_t by = columns; by-- > 0;) {
            const float lo = blockLowest_.At<float>(bx, by);
            const float hi = blockHighest_.At<float>(bx, by);
            // A short last row of blocks is still centred as a whole one.
            const auto cx =
                static_cast<float>(static_cast<int32_t>(kBlockMetres * static_cast<float>(bx) + 40.0f));
            const auto cy =
                static_cast<float>(static_cast<int32_t>(kBlockMetres * static_cast<float>(by) + 40.0f));
            box.Set(cx, cy, lo, kBlockMetres, kBlockMetres, hi - lo);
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
