#pragma once
#include <cstdint>

#include "framework/RootObject.h"
#include "render/BoundingBox.h"

class Battlefield;
class PointerList;

// A wall, hedge or fence piece (kinds 41 to 44) lying across a cell: it only stamps its shape.
class TerrainFeature : public RootObject {
  public:
    explicit TerrainFeature(Battlefield* map) : map_(map) {}

    // Corners as x0, y0, ... x3, y3 in metres.
    void SetUp(int32_t kind, uint8_t doubling, uint8_t first, const float xy[8]);
    // Quarter turns about the cell's middle (10, 10), in the cell's own frame.
    void Rotate(int quarterTurns);
    // From the cell's frame to the map: by 20 m per cell.
    void Translate(int32_t cellX, int32_t cellY);
    void UpdateHeights();
    void Stamp();
    // On uneven ground the piece is cut in two halves; the new half goes to the list.
    void SplitIfBent(PointerList& list);

    // Draws the object when its kind is k: the caller has made kind 42's and 43's texture current.
    void Draw(int32_t k);
    // The box around the object from its corners, corner heights and top height.
    void UpdateBounds();

    RootObject* Clone() const override;

    int32_t kind = 0;
    // Read only by the drawing.
    uint8_t first = 0;
    // Stamps the shape four times, so that a thin diagonal leaves no gaps in the 2-m grid.
    uint8_t doubling = 0;
    float corners[4][2] = {};
    float cornerHeights[4] = {};
    float topHeight = 0.0f;
    BoundingBox bounds;

  private:
    Battlefield* map_;
};
