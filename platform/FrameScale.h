#pragma once
// How a frame is enlarged to the area it fills on the screen, kept apart from SDL so that the
// choice can be tested on its own.

namespace platform {

// The whole-number enlargement a frame is first blown up by (every source pixel becoming a square
// of that many pixels a side) before one smooth step takes it to the area's size. It is the
// smallest whole number that reaches the area, so the smooth step only ever shrinks, by less than
// one half, and every source pixel keeps the same size on the screen: thin lines stay even instead
// of some doubling and others not. 1 when the area is no larger than the frame (or either is
// empty); never above the limit, which keeps the enlarged copy within what the machine can hold.
int WholeEnlargement(int frameWidth, int frameHeight, int areaWidth, int areaHeight, int limit = 4);

// Where a pointer at windowPos along one axis of a window windowSize long stands in a frame
// frameSize long that fills areaSize pixels from areaPos. Over the area it is the frame pixel
// under it. Beyond the area (in a margin beside a letterboxed frame, or past the window while the
// mouse is held) it stands just beyond the frame's edge (-1 or frameSize) only when it is at or
// past the window's own edge, and further out (at most -2, at least frameSize + 1) anywhere else
// in the margin: edge scrolling starts one pixel beyond the frame and no further, so a pointer
// resting in the black margin moves nothing.
int FrameCoordinate(int windowPos, int windowSize, int areaPos, int areaSize, int frameSize);

} // namespace platform
