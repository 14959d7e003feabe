#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "opponent/RouteCostMemo.h"
#include "units/Unit.h"

namespace {

// Base cost of crossing a fine cell of each terrain type, for planning classes 0 to 4.
// Classes 0 and 1 go on foot; 2 tracked, 3 light driven, 4 wheeled.
struct CostRow {
    uint8_t cost[5];
};

consteval CostRow Row(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e)
{
    return CostRow{{a, b, c, d, e}};
}

constexpr CostRow kGround = Row(80, 80, 12, 12, 12);
constexpr CostRow kBrush = Row(28, 28, 12, 28, 110);
constexpr CostRow kFoxholes = Row(80, 80, 80, 80, 80);
constexpr CostRow kBlocked = Row(255, 255, 255, 255, 255);
constexpr CostRow kNone = Row(0, 0, 0, 0, 0);
constexpr CostRow kFloors = Row(80, 80, 10, 10, 10);

constexpr CostRow kBaseCost[64] = {
    kGround,                      // 0
    kGround,                      // 1
    kBrush,                       // 2
    kBrush,                       // 3
    kFoxholes,                    // 4
    Row(28, 28, 110, 110, 140),   // 5
    Row(10, 10, 220, 220, 220),   // 6
    Row(10, 10, 255, 255, 255),   // 7
    Row(28, 28, 220, 255, 255),   // 8
    Row(140, 255, 255, 255, 255), // 9
    Row(220, 255, 18, 255, 255),  // 10
    Row(220, 255, 80, 255, 255),  // 11
    Row(220, 255, 255, 255, 255), // 12
    Row(80, 80, 12, 12, 10),      // 13
    Row(80, 80, 12, 12, 10),      // 14
    Row(110, 110, 110, 110, 110), // 15
    kNone,                        // 16
    kFloors,                      // 17
    kNone,                        // 18
    Row(140, 255, 255, 255, 255), // 19
    Row(18, 18, 45, 45, 80),      // 20
    Row(10, 10, 255, 255, 255),   // 21
    Row(10, 10, 255, 255, 255),   // 22
    Row(28, 28, 18, 18, 28),      // 23
    Row(28, 28, 18, 18, 28),      // 24
    Row(18, 18, 255, 255, 255),   // 25
    Row(18, 255, 255, 255, 255),  // 26
    Row(110, 110, 255, 255, 255), // 27
    Row(110, 110, 255, 255, 255), // 28
    Row(80, 80, 255, 255, 255),   // 29
    Row(28, 28, 255, 255, 255),   // 30
    Row(12, 12, 255, 255, 255),   // 31
    Row(12, 12, 255, 255, 255),   // 32
    Row(80, 80, 255, 255, 255),   // 33
    Row(80, 80, 255, 255, 255),   // 34
    Row(28, 28, 255, 255, 255),   // 35
    kBlocked,                     // 36
    kBlocked,                     // 37
    Row(140, 220, 220, 220, 220), // 38
    Row(220, 255, 255, 255, 255), // 39
    Row(110, 255, 255, 255, 255), // 40
    Row(220, 255, 255, 255, 255), // 41
    Row(140, 255, 80, 255, 255),  // 42
    Row(140, 255, 80, 80, 110),   // 43
    Row(140, 255, 80, 80, 255),   // 44
    Row(12, 255, 255, 255, 255),  // 45
    Row(10, 255, 255, 255, 255),  // 46
    Row(10, 255, 255, 255, 255),  // 47
    Row(12, 255, 255, 255, 255),  // 48
    Row(10, 255, 255, 255, 255),  // 49
    kBlocked,                     // 50
    kFloors,                      // 51
    kFloors,                      // 52
    kFloors,                      // 53
    kFloors,                      // 54
    kNone,                        // 55
    kFloors,                      // 56
    kFloors,                      // 57
    kFloors,                      // 58
    kNone,                        // 59
    kBlocked,                     // 60
    kBlocked,                     // 61
    kNone,                        // 62
    kNone,                        // 63
};

// Hedges that tracked vehicles learned to cut through from the summer of 1944.
constexpr int32_t kHedgeType = 41;
constexpr int32_t kHedgeCuttingFrom = 4406;

bool IsVehicleClass(int32_t c)
{
    return c >= 2;
}

// 0 for dry ground, -1 wet, muddy or snow-covered, -2 deep mud or deep snow: the battle's ground
// condition (0 very dry .. 8 deep snow). The step names the weather code, but its codes 5 and 8
// are deep mud and deep snow: the weather has no code 8, and read as the weather it would make the
// fields deep under fog (4, 5) and leave them hard in a thaw's deep mud.
int32_t GroundLevel()
{
    const int32_t ground = gBattle ? gBattle->GroundCondition() : 1;
    switch (ground) {
    case 3:
    case 4:
    case 6:
    case 7:
        return -1;
    case 5:
    case 8:
        return -2;
    default:
        return 0;
    }
}

uint8_t WeatherCost(int32_t type, int32_t c, int32_t level, uint8_t cost)
{
    const bool wheeled = c == 4;
    switch (type) {
    case 0:
    case 1:
        return level == -1 ? 18 : 28;
    case 13:
        return level == -2 ? 18 : cost;
    case 20:
        if (level == -1)
            return wheeled ? 140 : 110;
        return wheeled ? 220 : 140;
    case 5:
    case 23:
    case 24:
    case 33:
    case 34:
        if (level == -1)
            return wheeled ? 45 : 28;
        return wheeled ? 80 : 45;
    case 11:
        if (c == 2)
            return level == -1 ? 140 : 220;
        return cost;
    default:
        return cost;
    }
}

bool IsBuildingType(int32_t type)
{
    return type >= 51 && type <= 61;
}

// Working grids of a build, kept from one build to the next: a replanning unit builds the costs
// afresh each time, and a grid of a large map is a megabyte or more. Every user writes the cells
// it reads first.
enum Scratch { kTypes, kBefore, kClosed, kMarked, kScratchGrids };

std::vector<uint8_t>& ScratchGrid(Scratch which, size_t cells)
{
    thread_local std::vector<uint8_t> grids[kScratchGrids];
    std::vector<uint8_t>& grid = grids[which];
    grid.resize(cells);
    return grid;
}

} // namespace

void Battlefield::BuildRouteCostGrid(SideNumber side, int32_t planningClass)
{
    const int32_t w = fineWidth_, h = fineHeight_;
    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (planningClass < 0) {
        for (int c = 0; c < kPlanningClasses; ++c) {
            routeCost_[c].assign(cells, 0);
            routeCostBuilt_[c] = 0;
        }
        return;
    }
    if (planningClass >= kPlanningClasses || cells == 0 || fine_.IsEmpty())
        return;
    const int32_t c = planningClass;
    if (routeCost_[c].size() != cells)
        routeCost_[c].assign(cells, 0);
    if (routeCostBuilt_[c])
        return;
    routeCostBuilt_[c] = 1;
    uint8_t* grid = routeCost_[c].data();
    auto at = [h](int32_t x, int32_t y) { return static_cast<size_t>(x) * h + y; };
    // Raises every cell of the box [i0, i1] x [j0, j1], clipped to the grid, to at least floor.
    auto raiseBox = [&](int32_t i0, int32_t i1, int32_t j0, int32_t j1, uint8_t floor) {
        for (int32_t i = std::max(0, i0); i <= std::min(w - 1, i1); ++i)
            for (int32_t j = std::max(0, j0); j <= std::min(h - 1, j1); ++j)
                if (grid[at(i, j)] < floor)
                    grid[at(i, j)] = floor;
    };

    const int32_t level = GroundLevel();

    // Craters and debris change the ground for as long as the costs are read from it. The grid
    // is put back exactly as it was, so what the sight floor holds of it stays true: the stamped
    // cells' tiles are worked out again from the restored cells, and no other tile changed.
    RouteCostMemo& memo = RouteCostMemo::OfThisThread();
    const uint8_t* types = nullptr;
    {
        std::vector<uint8_t>& fresh = ScratchGrid(kTypes, cells);
        const bool marked = groundMarks_ && groundMarks_->Count() > 0;
        thread_local std::vector<uint16_t> saved;
        if (marked) {
            saved.assign(fine_.As<uint16_t>(), fine_.As<uint16_t>() + cells);
            for (int i = 0; i < groundMarks_->Count(); ++i)
                if (auto* mark = static_cast<GroundMark*>(groundMarks_->GetAt(i)))
                    StampCraterCells(*mark);
        }
        // Through plain pointers: a byte written through the vector could be its own pointer
        // for all the compiler knows, and the loop would not be vectorised.
        const uint16_t* fine = fine_.As<uint16_t>();
        uint8_t* out = fresh.data();
        for (size_t k = 0; k < cells; ++k)
            out[k] = static_cast<uint8_t>(fine[k] >> 10);
        if (marked)
            fine_.CopyFrom(saved.data());
        types = memo.NoteTypes(fresh, w, h).data();
    }

    const bool hedgesCut = c == 2 && side == kAlliedSide && gBattle && gBattle->date > kHedgeCuttingFrom;

    // Everything else the cells follow from, gathered before the build so that a grid built
    // from the same types and the same of these is copied from the memo.
    thread_local RouteCostMemo::Inputs inputs;
    inputs.level = level;
    inputs.hedgesCut = hedgesCut;
    inputs.burning.clear();
    inputs.mines.clear();
    // Burning ground is avoided.
    if (!cellEffect_.IsEmpty())
        for (int32_t cx = 0; cx < width_; ++cx)
            for (int32_t cy = 0; cy < height_; ++cy)
                if (cellEffect_.At<uint8_t>(cx, cy) > 4) {
                    inputs.burning.push_back(cx);
                    inputs.burning.push_back(cy);
                }
    // Mine fields the side knows of: its own, and the enemy's it has made out (seen at level 2 or
    // more). Each marks the cells from 10 m short of it to the tenth cell on, both ends included.
    if (gBattle)
        for (int n = 0; n < gBattle->UnitList().Count(); ++n) {
            auto* unit = static_cast<Unit*>(gBattle->UnitList().GetAt(n));
            if (!unit || unit->kind != Unit::kFortification || !unit->IsPresent())
                continue;
            const int32_t type = unit->typeIndex;
            if (type < 4 || type > 6)
                continue;
            if (unit->spottedLevel < 2 && SideNumberOf(unit->side) != side)
                continue;
            if ((type == 4) == IsVehicleClass(c))
                continue;
            inputs.mines.push_back(static_cast<int32_t>((unit->x - 10.0f) * 0.5f));
            inputs.mines.push_back(static_cast<int32_t>((unit->y - 10.0f) * 0.5f));
        }
    if (const std::vector<uint8_t>* kept = memo.Find(c, inputs)) {
        std::copy(kept->begin(), kept->end(), grid);
        return;
    }
    for (size_t k = 0; k < cells; ++k) {
        const int32_t type = types[k];
        uint8_t cost = kBaseCost[type].cost[c];
        if (IsVehicleClass(c)) {
            if (type == kHedgeType && hedgesCut)
                cost = 80;
            else if (level != 0)
                cost = WeatherCost(type, c, level, cost);
        }
        grid[k] = cost;
    }

    // Walls are closed and the rooms inside keep their cost: a cell closes when any of the 3 x 3
    // cells at and before it is of another type. Looking past the cell as well would also close
    // a bridge deck's far end, where the bank lies beyond it, and no route would cross.
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            const int32_t type = types[at(x, y)];
            if (type < 51 || type > 54)
                continue;
            bool outside = false;
            for (int32_t i = std::max(0, x - 2); i <= x && !outside; ++i)
                for (int32_t j = std::max(0, y - 2); j <= y && !outside; ++j)
                    outside = !IsBuildingType(types[at(i, j)]);
            if (outside)
                grid[at(x, y)] = kRouteClosed;
        }

    // No slipping between two closed cells that touch at a corner. The pass reads the cells as
    // they were closed before it: a cell it closes closes nothing further, or the inner corner of
    // every wall would spread through the rooms behind it.
    {
        std::vector<uint8_t>& before = ScratchGrid(kBefore, cells);
        std::copy(grid, grid + cells, before.begin());
        auto closed = [&](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && x < w && y < h && before[at(x, y)] == kRouteClosed;
        };
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                uint8_t& cell = grid[at(x, y)];
                if (cell < kRouteClosed && (closed(x - 1, y) || closed(x + 1, y)) &&
                    (closed(x, y - 1) || closed(x, y + 1)))
                    cell = kRouteClosed;
            }
    }

    // A margin of rough going round everything closed keeps routes off its very edge.
    {
        std::vector<uint8_t>& closed = ScratchGrid(kClosed, cells);
        for (size_t k = 0; k < cells; ++k)
            closed[k] = grid[k] == kRouteClosed;
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                if (closed[at(x, y)])
                    raiseBox(x - 1, x + 1, y - 1, y + 1, 220);
            }
    }

    // Roads and other cheap strips narrow by a cell on each side per round, so that a vehicle
    // keeps to their middle.
    if (IsVehicleClass(c)) {
        const uint8_t limit = level <= -2 ? 12 : 10;
        std::vector<uint8_t>& marked = ScratchGrid(kMarked, cells);
        for (int round = 0; round < 2; ++round) {
            std::fill(marked.begin(), marked.end(), 0);
            for (int32_t x = 0; x < w; ++x)
                for (int32_t y = 0; y < h; ++y) {
                    if (grid[at(x, y)] > limit)
                        continue;
                    bool edge = false;
                    for (int32_t i = std::max(0, x - 1); i <= std::min(w - 1, x + 1) && !edge; ++i)
                        for (int32_t j = std::max(0, y - 1); j <= std::min(h - 1, y + 1) && !edge; ++j) {
                            const uint8_t v = grid[at(i, j)];
                            edge = v > limit && v != kRouteAvoid;
                        }
                    marked[at(x, y)] = edge;
                }
            for (size_t k = 0; k < cells; ++k)
                if (marked[k])
                    grid[k] = 18;
        }
    }

    for (size_t k = 0; k + 1 < inputs.burning.size(); k += 2) {
        const int32_t cx = inputs.burning[k], cy = inputs.burning[k + 1];
        raiseBox(cx * kFinePerCell, (cx + 1) * kFinePerCell, cy * kFinePerCell, (cy + 1) * kFinePerCell,
                 kRouteAvoid);
    }
    for (size_t k = 0; k + 1 < inputs.mines.size(); k += 2) {
        const int32_t i0 = inputs.mines[k], j0 = inputs.mines[k + 1];
        raiseBox(i0, i0 + 10, j0, j0 + 10, kRouteAvoid);
    }

    // Uniform blocks of passable ground are crossed in long jumps; their quarter centres keep
    // the cost. Closed or avoided blocks (deep water, a burning 20-m cell) stay as they are: the
    // search reads 5 as open ground, and the corner cutting takes a box of 5s as crossable
    // whatever lies under them. Opened, such a block is not crossed straight through, but routes
    // cut its corners, up to 7.2 m into the water or fire.
    for (int32_t bx = w - 10; bx >= 0; bx -= 10)
        for (int32_t by = h - 10; by >= 0; by -= 10) {
            const uint8_t v = grid[at(bx, by)];
            if (v >= kRouteAvoid)
                continue;
            bool uniform = true;
            for (int32_t i = bx; i < bx + 10 && uniform; ++i)
                for (int32_t j = by; j < by + 10 && uniform; ++j)
                    uniform = grid[at(i, j)] == v;
            if (!uniform)
                continue;
            for (int32_t i = bx; i < bx + 10; ++i)
                std::memset(grid + at(i, by), kRouteOpen, 10);
            grid[at(bx + 2, by + 2)] = v;
            grid[at(bx + 2, by + 7)] = v;
            grid[at(bx + 7, by + 2)] = v;
            grid[at(bx + 7, by + 7)] = v;
        }
    memo.Keep(c, inputs, grid, cells);
}
