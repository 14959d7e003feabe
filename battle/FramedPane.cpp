#include "battle/FramedPane.h"

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/PicturePane.h"

namespace {

constexpr int32_t kHeight = 160;
constexpr int32_t kTile = 16;

// A tile at (x, y) in the box; a negative x counts from the right edge, so the tile sits flush
// against it whatever the box's width. Placing a pane at a negative x would centre it instead,
// which would put the right-hand corners and side in the middle of the box.
void AddTile(Pane* box, int32_t x, int32_t y, int32_t id, bool kind1)
{
    auto* tile = new PicturePane;
    if (kind1)
        tile->SetPictureKind1(box, 0, y, id);
    else
        tile->SetPicture(box, 0, y, id);
    if (x < 0) {
        const int32_t w = tile->GetBounds().Width();
        x = box->GetBounds().Width() - w;
    }
    const Rect& r = tile->GetBounds();
    tile->Place(box, x, y, r.Width(), r.Height());
}

} // namespace

void AddFrameTiles(Pane* box, uint16_t& colour)
{
    const bool on3D = gApplication && gApplication->IsDrawing3D();
    // On the 3-D display the tiles must be textures, and those exist only in a battle.
    if (!on3D || gBattle) {
        const bool kind1 = on3D;
        const int32_t width = box->GetBounds().Width();
        const int32_t height = box->GetBounds().Height();
        AddTile(box, -17, 0, 2604, kind1);
        AddTile(box, -33, height - kTile, 2605, kind1);
        AddTile(box, 0, height - kTile, 2606, kind1);
        AddTile(box, 0, 0, 2607, kind1);
        // Our frame pictures are 16-pixel tiles, corners included, so the top and bottom edges
        // between the corners are laid from their own edge tiles; without them the frame would
        // be open along the top and bottom at any width.
        for (int32_t x = width - 2 * kTile; x >= kTile; x -= kTile) {
            AddTile(box, x, 0, 2600, kind1);
            AddTile(box, x, height - kTile, 2602, kind1);
        }
        for (int32_t y = height - 2 * kTile; y >= kTile; y -= kTile) {
            AddTile(box, 0, y, 2603, kind1);
            AddTile(box, -16, y, 2601, kind1);
        }
    }
    colour = gApplication ? gApplication->MakePixel(25, 25, 25) : 0;
    box->SetColour(colour);
}

Pane* CreateFramedPane(Pane* parent, bool wide)
{
    auto* box = new Pane;
    box->Place(parent, -1, -1, wide ? 624 : 400, kHeight);
    uint16_t colour = 0;
    AddFrameTiles(box, colour);
    return box;
}
