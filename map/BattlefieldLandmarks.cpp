// The map's landmarks named at their places in the view, as 2-D text over the 3-D frame.
#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/NamedPoint.h"
#include "render/Renderer.h"

namespace {

constexpr int32_t kLabelFont = 2;
constexpr int32_t kEdgeMargin = 10;

// Adapter for PointerList::ForEach: the context must be the Battlefield that started the walk and
// each item a NamedPoint, since both casts are unchecked.
void DrawLandmarkLabelItem(RootObject* item, void* context)
{
    static_cast<Battlefield*>(context)->DrawLandmarkLabel(*static_cast<NamedPoint*>(item));
}

} // namespace

void Battlefield::DrawLandmarkLabels()
{
    // The option can only hide the names where a game context exists; without one they are drawn.
    if (!namedPoints_ || (gGameContext && !gGameContext->Option(kOptionLandmarks)))
        return;
    namedPoints_->ForEach(DrawLandmarkLabelItem, this);
}

// Rejects a point outside the view, then pulls the rest inward so that text centred on x fits. In
// a view 800 wide, text 101 wide gives half = 50 + 10 = 60, so sx 20 becomes 60 and sx 790 becomes
// 740. The outputs are written only on success.
bool Battlefield::PlaceLandmarkLabel(float sx, float sy, int32_t width, int32_t height, int32_t textWidth,
                                     int32_t* x, int32_t* y)
{
    // The negated tests also turn away NaN, which would otherwise reach the integer casts.
    if (!(sx >= 0.0f) || sx >= static_cast<float>(width) || !(sy >= 0.0f) || sy >= static_cast<float>(height))
        return false;
    const float half = static_cast<float>(textWidth / 2 + kEdgeMargin);
    if (sx < half)
        sx = half;
    else if (sx > static_cast<float>(width) - half)
        sx = static_cast<float>(width) - half;
    if (sy < static_cast<float>(kEdgeMargin))
        sy = static_cast<float>(kEdgeMargin);
    else if (sy > static_cast<float>(height - kEdgeMargin))
        sy = static_cast<float>(height - kEdgeMargin);
    *x = static_cast<int32_t>(sx);
    *y = static_cast<int32_t>(sy);
    return true;
}

void Battlefield::DrawLandmarkLabel(const NamedPoint& landmark)
{
    if (!gRenderer || !viewPane_)
        return;
    const auto cellX = static_cast<int32_t>(landmark.first), cellY = static_cast<int32_t>(landmark.second);
    // Visibility is held per block of 4 by 4 cells: cell 13 falls in block 3.
    const int32_t bx = cellX >> 2, by = cellY >> 2;
    if (!blockVisibility_.InBounds(bx, by) || blockVisibility_.At<uint8_t>(bx, by) == 0)
        return;
    const float px = (static_cast<float>(cellX) + 0.5f) * kCellMetres;
    const float py = (static_cast<float>(cellY) + 0.5f) * kCellMetres;
    // Map metres go in and ProjectPoint overwrites them with the screen position.
    float sx = px, sy = py;
    if (!gRenderer->ProjectPoint(&sx, &sy, static_cast<float>(SurfaceHeight(px, py)), false))
        return;
    int32_t x = 0, y = 0;
    if (!PlaceLandmarkLabel(sx, sy, viewPane_->Width(), viewPane_->Height(),
                            TextWidth(&landmark.name, kLabelFont), &x, &y))
        return;
    // Snow-covered ground gets yellow text instead of light blue, to stand out against white.
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    const bool snow = condition >= 6 && condition <= 8;
    const uint8_t r = snow ? 255 : 100, g = snow ? 255 : 225, b = snow ? 0 : 255;
    Pane& pane = *viewPane_;
    // The black offset copies must come first, so that the coloured text covers their middle and
    // leaves a dark rim.
    pane.DrawText(landmark.name, x - 1, y + 1, 0, kLabelFont, 0, 0, 0);
    pane.DrawText(landmark.name, x - 1, y - 1, 0, kLabelFont, 0, 0, 0);
    pane.DrawText(landmark.name, x + 1, y - 1, 0, kLabelFont, 0, 0, 0);
    pane.DrawTextShadowed(landmark.name, x, y, 0, kLabelFont, r, g, b, 0, 0, 0, false);
}
