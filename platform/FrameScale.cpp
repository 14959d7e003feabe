/*
 * Stateless integer arithmetic that sizes a frame for its screen area and maps pointer positions
 * back into it; empty sizes return before any division by them.
 */
#include "platform/FrameScale.h"

#include <algorithm>

namespace platform {

int WholeEnlargement(int frameWidth, int frameHeight, int areaWidth, int areaHeight, int limit)
{
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0 || limit < 1)
        return 1;
    // The area keeps the frame's aspect; its larger ratio decides, rounded up to a whole number.
    const long long across = (static_cast<long long>(areaWidth) + frameWidth - 1) / frameWidth;
    // For example, 480 rows in an area of 1000 give 1479 / 480 = 3.
    const long long down = (static_cast<long long>(areaHeight) + frameHeight - 1) / frameHeight;
    long long factor = across > down ? across : down;
    if (factor < 1)
        factor = 1;
    if (factor > limit)
        factor = limit;
    return static_cast<int>(factor);
}

int FrameCoordinate(int windowPos, int windowSize, int areaPos, int areaSize, int frameSize)
{
    if (areaSize <= 0 || frameSize <= 0)
        return windowPos;
    const long long scaled = static_cast<long long>(windowPos - areaPos) * frameSize / areaSize;
    if (windowPos >= areaPos && windowPos < areaPos + areaSize)
        return static_cast<int>(scaled);
    const bool atWindowEdge = windowPos <= 0 || windowPos >= windowSize - 1;
    // Division truncates towards zero, so one pixel before an area twice the frame's size scales
    // to 0; the minimum makes that -2.
    if (windowPos < areaPos)
        return atWindowEdge ? -1 : static_cast<int>(std::min(scaled, -2LL));
    // Just past the area, scaled is exactly frameSize, which would start edge scrolling.
    return atWindowEdge ? frameSize
                        : static_cast<int>(std::max(scaled, static_cast<long long>(frameSize) + 1));
}

} // namespace platform
