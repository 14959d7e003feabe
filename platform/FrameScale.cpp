#include "platform/FrameScale.h"

namespace platform {

int WholeEnlargement(int frameWidth, int frameHeight, int areaWidth, int areaHeight, int limit)
{
    if (frameWidth <= 0 || frameHeight <= 0 || areaWidth <= 0 || areaHeight <= 0 || limit < 1)
        return 1;
    // The area keeps the frame's aspect; its larger ratio decides, rounded up to a whole number.
    const long long across = (static_cast<long long>(areaWidth) + frameWidth - 1) / frameWidth;
    const long long down = (static_cast<long long>(areaHeight) + frameHeight - 1) / frameHeight;
    long long factor = across > down ? across : down;
    if (factor < 1)
        factor = 1;
    if (factor > limit)
        factor = limit;
    return static_cast<int>(factor);
}

} // namespace platform
