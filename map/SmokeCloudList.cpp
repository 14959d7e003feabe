#include "map/SmokeCloudList.h"

#include <algorithm>
#include <cmath>

#include "framework/PointerList.h"
#include "map/MapMark.h"

void SmokeCloudList::CollectNearLine(const PointerList& clouds, const SightConditions& conditions,
                                     std::vector<SmokeCrossing>& out, float x1, float y1, float x2, float y2)
{
    const float lowX = std::min(x1, x2) - kSearchMargin;
    const float highX = std::max(x1, x2) + kSearchMargin;
    const float lowY = std::min(y1, y2) - kSearchMargin;
    const float highY = std::max(y1, y2) + kSearchMargin;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    const int32_t now = conditions.BattleTime();
    // While the computed minute is played back, clouds laid later in it are not there yet.
    const bool onlyStarted = conditions.firstPlaybackFlag && !conditions.secondPlaybackFlag;

    for (int k = 0; k < clouds.Count(); ++k) {
        const auto* cloud = static_cast<const MapMark*>(clouds.GetAt(k));
        const float cx = cloud->x + cloud->driftX;
        const float cy = cloud->y + cloud->driftY;
        if (!(cx >= lowX && cx <= highX && cy >= lowY && cy <= highY))
            continue;
        if (onlyStarted && cloud->startStep > now)
            continue;
        const float across = length > 0.0f ? std::fabs((cx - x1) * dy - (cy - y1) * dx) / length
                                           : std::hypot(cx - x1, cy - y1);
        if (!(across <= cloud->radius))
            continue;
        SmokeCrossing crossing;
        crossing.x = cx;
        crossing.y = cy;
        crossing.radius = cloud->radius;
        if (cloud->kind == kFadingKind) {
            const float elapsed = static_cast<float>(now - cloud->startStep);
            const float left =
                cloud->lifetime > 0 ? 1.0f - elapsed / static_cast<float>(cloud->lifetime) : 0.0f;
            crossing.weight = (left * 0.9f + 0.1f) * 0.3f * cloud->spread;
        } else {
            crossing.weight = 1.0f;
        }
        crossing.state = 0;
        out.push_back(crossing);
    }
}
