#include <cmath>

#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"

bool Battlefield::IsGroundType(int32_t type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 17:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        return true;
    default:
        return false;
    }
}

int32_t Battlefield::CraterTypeFor(int32_t kind, int32_t groundType)
{
    if (kind == 0)
        return groundType;
    if (kind == 3)
        return 8;
    switch (groundType) {
    case 21:
    case 22:
    case 31:
    case 32:
        return 7;
    case 20:
    case 30:
        return 6;
    default:
        return 5;
    }
}

int32_t Battlefield::BuiltTerrainAt(float x, float y) const
{
    // Truncation alone would fold points just below 0 into the first cell.
    if (!(x >= 0.0f) || !(y >= 0.0f))
        return 0;
    const int64_t i = TruncToIndex(x * 0.5f);
    const int64_t j = TruncToIndex(y * 0.5f);
    if (i >= fineWidth_ || j >= fineHeight_ || fine_.IsEmpty())
        return 0;
    return fine_.At<uint16_t>(static_cast<uint32_t>(i), static_cast<uint32_t>(j)) >> 10;
}

int32_t Battlefield::TerrainAt(float x, float y) const
{
    const int32_t type = BuiltTerrainAt(x, y);
    if (!IsGroundType(type))
        return type;
    const GroundMark* mark = FindMapItemNear(groundMarks_, x, y);
    if (mark && mark->kind != 0)
        return CraterTypeFor(mark->kind, type);
    return type;
}

void Battlefield::StampCraterCells(const GroundMark& mark)
{
    if (fine_.IsEmpty() || mark.kind == 0 || !std::isfinite(mark.x) || !std::isfinite(mark.y) ||
        !std::isfinite(mark.radius))
        return;
    // Both ends are stamped: the square reaches one cell past the cell holding the mark's far
    // edge.
    const int64_t lowI = TruncToIndex((mark.x - mark.radius) * 0.5f);
    const int64_t highI = TruncToIndex((mark.x + mark.radius) * 0.5f) + 1;
    const int64_t lowJ = TruncToIndex((mark.y - mark.radius) * 0.5f);
    const int64_t highJ = TruncToIndex((mark.y + mark.radius) * 0.5f) + 1;
    for (int64_t i = lowI < 0 ? 0 : lowI; i <= highI && i < fineWidth_; ++i) {
        for (int64_t j = lowJ < 0 ? 0 : lowJ; j <= highJ && j < fineHeight_; ++j) {
            uint16_t& cell = FineCell(static_cast<int32_t>(i), static_cast<int32_t>(j));
            const int32_t type = cell >> 10;
            if (IsGroundType(type))
                cell =
                    static_cast<uint16_t>((CraterTypeFor(mark.kind, type) << 10) | (cell & kHeightIndexMask));
        }
    }
}

uint8_t Battlefield::TerrainClassOf(int32_t type, bool flag)
{
    switch (type) {
    case 0:
    case 1:
    case 4:
    case 28:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 17:
    case 19:
    case 27:
        return 0;
    case 2:
    case 3:
    case 23:
    case 24:
    case 29:
    case 33:
    case 34:
        return flag ? 0 : 1;
    default:
        break;
    }
    if ((type >= 36 && type <= 44) || (type >= 51 && type <= 61))
        return 0;
    return 1;
}

uint8_t Battlefield::MoveClassAt(float x, float y, bool flag) const
{
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x < widthMetres_) || !(y < heightMetres_))
        return 1;
    return TerrainClassOf(TerrainAt(x, y), flag);
}

int32_t Battlefield::EdgeInDirection(float x, float y, float heading) const
{
    x = x < 0.0f ? 0.0f : (x > widthMetres_ ? widthMetres_ : x);
    y = y < 0.0f ? 0.0f : (y > heightMetres_ ? heightMetres_ : y);
    // Quarter headings are taken exactly: in floating point the cosine of 90 degrees is not 0, and
    // a point standing on an edge would be given that edge instead of the one straight ahead.
    double turned = std::fmod(static_cast<double>(heading), 360.0);
    if (turned < 0.0)
        turned += 360.0;
    double c = 0.0, s = 0.0;
    if (turned == 0.0 || turned == 180.0) {
        c = turned == 0.0 ? 1.0 : -1.0;
    } else if (turned == 90.0 || turned == 270.0) {
        s = turned == 90.0 ? 1.0 : -1.0;
    } else {
        c = std::cos(turned * 0.017453292519943295);
        s = std::sin(turned * 0.017453292519943295);
    }
    if (s == 0.0)
        return c > 0.0 ? 2 : 0;
    if (c == 0.0)
        return s > 0.0 ? 1 : 3;
    const double alongX = c > 0.0 ? (widthMetres_ - x) / c : x / -c;
    const double alongY = s > 0.0 ? (heightMetres_ - y) / s : y / -s;
    // A ray through a map corner is given to the x edge.
    if (alongX <= alongY)
        return c > 0.0 ? 2 : 0;
    return s > 0.0 ? 1 : 3;
}

int32_t Battlefield::BlockCullingClass(float x, float y, float r) const
{
    if (blockVisibility_.IsEmpty())
        return 1;
    if (BlockFlaggedNear(x, y, r))
        return 1;
    const int64_t bx = TruncToIndex(x * 0.0125f);
    const int64_t by = TruncToIndex(y * 0.0125f);
    if (!blockVisibility_.InBounds(bx, by))
        return 0;
    return blockVisibility_.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
}

bool Battlefield::BlockFlaggedNear(float x, float y, float r) const
{
    if (blockVisibility_.IsEmpty())
        return false;
    auto blockOf = [](float v) { return TruncToIndex(v * 0.0125f); };
    auto read = [this](int64_t bx, int64_t by) -> uint8_t {
        if (!blockVisibility_.InBounds(bx, by))
            return 0;
        return blockVisibility_.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by));
    };
    const int64_t bx = blockOf(x);
    const int64_t by = blockOf(y);
    const uint8_t own = read(bx, by);
    if (own == 1)
        return true;
    const int64_t xs[3] = {blockOf(x - r), blockOf(x), blockOf(x + r)};
    const int64_t ys[3] = {blockOf(y - r), blockOf(y), blockOf(y + r)};
    for (int a = 0; a < 3; ++a) {
        if (a > 0 && xs[a] == xs[a - 1])
            continue;
        for (int b = 0; b < 3; ++b) {
            if (b > 0 && ys[b] == ys[b - 1])
                continue;
            if ((xs[a] != bx || ys[b] != by) && read(xs[a], ys[b]) != own)
                return true;
        }
    }
    return false;
}
