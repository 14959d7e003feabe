#pragma once
// What the seven soldier-figure renderers share: the placement of the body, the face's texture,
// the finest headgear and the ski under a foot.
#include <cstdint>

struct FigurePose;
class PictureResource;

// One ski under the current foot frame, levelled by RotateX(angle); untextured.
void DrawSkiBoard(float angle);

namespace soldier {

// The body's shift, drop and lean about the hips' height (no pivot at all for a lean of exactly 0).
void PlaceFigure(const FigurePose& figurePose, int32_t group);
// The battlefield's face picture of the current face slot (face 2 for a slot without one).
PictureResource* CurrentFaceTexture();
// Headgear shapes 10, 5, 0, 4, 7, 8, 9 and 3 as the two finest levels draw them; false for the
// others, which each level draws its own way.
bool DrawFineHeadgear(int32_t headgear, bool partlyOutside);

} // namespace soldier
