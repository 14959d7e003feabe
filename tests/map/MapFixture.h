#pragma once
#include <functional>
#include <memory>

#include "map/Battlefield.h"

// Builds a small map from per-cell functions of (x, y): elevation in metres, terrain code and
// second code, through the same steps a load takes.
struct CellSource {
    std::function<float(int, int)> elevation = [](int, int) { return 0.0f; };
    std::function<int(int, int)> code = [](int, int) { return 0; };
    std::function<int(int, int)> second = [](int, int) { return 0; };
};

inline std::unique_ptr<Battlefield> BuildMap(int width, int height, const CellSource& source,
                                             bool finish = true)
{
    auto map = std::make_unique<Battlefield>();
    if (!map->Allocate(width, height))
        return nullptr;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            map->SetCellSource(x, y, source.elevation(x, y), static_cast<uint8_t>(source.code(x, y)),
                               static_cast<uint8_t>(source.second(x, y)));
    map->BuildTerrain();
    if (finish)
        map->FinishTerrain();
    return map;
}

inline int FineType(Battlefield& map, int i, int j)
{
    return map.FineCell(i, j) >> 10;
}

// Gives the fine cell (2 m) a terrain type, keeping its height.
inline void SetFineType(Battlefield& map, int i, int j, int type)
{
    uint16_t& cell = map.FineCell(i, j);
    cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
}

// Gives every fine cell of the map one terrain type.
inline void FillFineType(Battlefield& map, int type)
{
    for (int i = 0; i < map.FineWidth(); ++i)
        for (int j = 0; j < map.FineHeight(); ++j)
            SetFineType(map, i, j, type);
}

// Gives every coarse cell the set-up zone code zoneOf(i, j), keeping the cell's other flags.
inline void SetZoneCodes(Battlefield& map, const std::function<int(int, int)>& zoneOf)
{
    for (int i = 0; i < map.Width(); ++i)
        for (int j = 0; j < map.Height(); ++j) {
            CellRecord& c = map.Cell(i, j);
            c.flags = static_cast<uint8_t>((c.flags & 0x07) | (zoneOf(i, j) << kCellZoneShift));
        }
}
