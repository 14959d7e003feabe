#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "MapFixture.h"
#include "map/Battlefield.h"
#include "map/SightUnits.h"

namespace sightfixture {

// Height index of the flat test ground, and the ground it stands for in the default unit.
constexpr uint16_t kGroundIndex = 300;

inline float GroundMetres()
{
    return static_cast<float>(Battlefield::IndexElevation(kGroundIndex, Battlefield::kDefaultHeightUnit));
}

// A flat open map of cells x cells (20 m each) whose every fine cell is open ground.
inline std::unique_ptr<Battlefield> FlatMap(int cells)
{
    auto map = BuildMap(cells, cells, {});
    for (int i = 0; i < map->FineWidth(); ++i)
        for (int j = 0; j < map->FineHeight(); ++j)
            map->FineCell(i, j) = kGroundIndex;
    return map;
}

// Gives every fine cell in [x0, x1) x [y0, y1) metres the type, at the given height index.
inline void Paint(Battlefield& map, float x0, float y0, float x1, float y1, int type,
                  uint16_t index = kGroundIndex)
{
    for (int i = static_cast<int>(x0 * 0.5f); i < static_cast<int>(x1 * 0.5f); ++i)
        for (int j = static_cast<int>(y0 * 0.5f); j < static_cast<int>(y1 * 0.5f); ++j)
            if (map.IsFineInside(i, j))
                map.FineCell(i, j) = static_cast<uint16_t>((type << 10) | index);
}

// The battle's units as plain records; every unit counts as near every line.
class TestUnits : public SightUnits {
  public:
    struct Record {
        float x, y, radius;
        int32_t lastChange;
    };
    std::vector<Record> units;

    int32_t UnitCount() const override { return static_cast<int32_t>(units.size()); }
    void UnitPosition(int32_t index, float& x, float& y) const override
    {
        x = units[index].x;
        y = units[index].y;
    }
    int32_t LastChangeStep(int32_t index) const override { return units[index].lastChange; }
    void CollectUnitsNearLine(std::vector<UnitScreen>& out, float, float, float, float) const override
    {
        for (const Record& unit : units)
            out.push_back({unit.x, unit.y, unit.radius});
    }
};

} // namespace sightfixture
