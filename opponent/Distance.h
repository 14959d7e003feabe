#pragma once

// Straight-line distance between two points in metres.
float Distance3D(float x1, float y1, float z1, float x2, float y2, float z2);
// Straight-line distance between two map points in metres.
float Distance2D(float x1, float y1, float x2, float y2);
