#pragma once
#include <cstdint>

// The 10 x 10 masks that paint a coarse cell's fine cells: base terrain shapes, linear feature
// shapes and the corner join. Row 0 lies at the cell's high-y edge, column 0 at its low-x edge.
constexpr int kBaseShapeCount = 7;
constexpr int kFeatureShapeCount = 15;

bool BaseMaskAt(int shape, int row, int column);
bool FeatureMaskAt(int shape, int row, int column);
bool CornerMaskAt(int row, int column);

// Where fine offset (i, j) inside a cell falls in a mask turned by rotation quarter turns and
// mirrored when asked.
void MapPositionRotate(int rotation, bool mirror, int i, int j, int& column, int& row);
