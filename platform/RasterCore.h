#pragma once
// Private to the device: triangle set-up and the row rasterizer behind Device3D.
#include <cstdint>

#include "platform/Device3D.h"

namespace platform::raster {

// Sub-pixel precision of vertex positions: 1/16 pixel.
constexpr int kSubBits = 4;
constexpr int kSub = 1 << kSubBits;

struct Vertex {
    float x, y, z, rhw, u, v;
    uint32_t color;
};

struct QueuedTriangle {
    Vertex v[3];
    uint32_t state; // index into the flush's state blocks
    bool textured;
};

// A value that varies linearly over the screen: value(x, y) = at + dx (x - refX) + dy (y - refY).
struct Plane {
    float at, dx, dy;
};

struct TriangleSetup {
    int32_t top, bottom; // pixel rows, inclusive, clipped to the target; top > bottom: nothing
    int32_t left, right; // pixel columns, inclusive, clipped to the target
    // A pixel (px, py) is covered when A * 16px + B * 16py + C >= 0 for all three edges; the
    // top-left rule is folded into C.
    int32_t edgeA[3], edgeB[3];
    int64_t edgeC[3];
    float refX, refY;
    Plane depth;      // z scaled to 0..65535
    Plane q;          // rhw
    Plane uq, vq;     // u * rhw * width, v * rhw * height: texel units
    Plane r, g, b, a; // Gouraud colour, 0..255
    uint32_t color;   // flat colour
    uint32_t state;
    bool textured;
    bool gouraud;
    // The snapped vertices lie within kCompactSpan sub-pixels of each other across and down: every edge
    // value at a pixel of the triangle's box, or up to 16 columns right of its left and one row below,
    // stays far inside 32 bits (under 2 * 8192 * 8448 + 1).
    bool compact;
};

constexpr int32_t kCompactSpan = 8192;

// A texture as the pixel loops read it.
struct TextureInfo {
    const uint16_t* texels = nullptr;
    int width = 1, height = 1;
    int maskU = -1, maskV = -1; // width - 1 for a power of two, else -1
    int shiftW = 0;             // log2 of the width, when both sides are powers of two
    bool fastIndex = false;     // both sides powers of two
};

// One triangle's rows as the pixel loops draw them.
struct SpanArgs {
    const TriangleSetup* s;
    const RenderState* st;
    const TextureInfo* tex;
    char* colorBase;
    size_t colorPitchBytes;
    uint16_t* depthBase; // null: no depth test
    size_t depthPitch;
    int targetWidth;
    int firstRow, lastRow;
    bool eightAtOnce; // the eight-pixel loops may be taken (see UseEightPixelLoops)
};

using SpanFunction = void (*)(const SpanArgs&);

// The instruction sets the pixel loops are built for. The best one the machine has is chosen at start;
// every one draws the same pixels.
enum class InstructionSet : uint8_t { Sse2, Avx2 };

// Makes the pixel loops use a set (tests force each in turn); false, changing nothing, when this
// machine or build lacks it.
bool UseInstructionSet(InstructionSet set);
InstructionSet ActiveInstructionSet();

// Whether RasterizeRows takes the loops built for the common textured case (565 target, texture of
// power-of-two sides, depth tested less or equal and written, texel colour, no blending) where it
// finds that case, as it does by default, or the general loops everywhere; both draw the same pixels
// (tests compare the two).
void UsePlainLoops(bool on);

// Whether the pixel loops work eight pixels at once where they can, as they do by default, or every
// pixel on its own (which also turns the loops for the common textured case off); both draw the same
// pixels (tests compare the two).
void UseEightPixelLoops(bool on);

// Snaps the triangle to the sub-pixel grid and works out its edges and planes. False when it covers
// no pixel of a target of that size.
bool SetUpTriangle(const QueuedTriangle& triangle, const RenderState& state, int targetWidth,
                   int targetHeight, TriangleSetup& out);

// Draws the rows [rowBegin, rowEnd) of a set-up triangle.
void RasterizeRows(const TriangleSetup& setup, const RenderState& state, const ColorTarget& color,
                   const DepthTarget* depth, int rowBegin, int rowEnd);

// The covered columns [left, right] of a pixel row; left > right when none.
void CoveredSpan(const TriangleSetup& setup, int row, int& left, int& right);

// The covered columns of successive rows, stepped exactly in integers: the same answers as
// CoveredSpan without a division per row.
class SpanWalker {
  public:
    SpanWalker(const TriangleSetup& setup, int firstRow);
    // Inline: the row loops call it once a row, and a call costs as much as the stepping.
    void Next(int& left, int& right)
    {
        int64_t lo = left_, hi = right_;
        for (int i = 0; i < leftCount_; ++i) {
            Edge& edge = leftEdges_[i];
            lo = lo > edge.q + (edge.r > 0) ? lo : edge.q + (edge.r > 0);
            edge.Step();
        }
        for (int i = 0; i < rightCount_; ++i) {
            Edge& edge = rightEdges_[i];
            hi = hi < edge.q ? hi : edge.q;
            edge.Step();
        }
        left = static_cast<int>(lo);
        right = static_cast<int>(hi > lo - 1 ? hi : lo - 1);
    }

  private:
    struct Edge {
        // The bound's quotient and remainder over d > 0; set for the edges counted only.
        int64_t q, r, d;
        int64_t stepQ, stepR;
        void Step()
        {
            q += stepQ;
            r += stepR;
            if (r >= d) {
                ++q;
                r -= d;
            }
        }
    };
    Edge leftEdges_[3];
    Edge rightEdges_[3];
    int leftCount_ = 0;
    int rightCount_ = 0;
    int left_, right_;
};

} // namespace platform::raster
