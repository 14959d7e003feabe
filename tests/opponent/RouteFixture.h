#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "map/Battlefield.h"
#include "map/MapFixture.h"
#include "opponent/RouteSearch.h"
#include "units/BattleMapFixture.h"
#include "units/TestUnit.h"

// A flat map of 10 x 10 coarse cells (100 x 100 fine cells) all of one fine type, with a unit
// that may enter anywhere unless told otherwise.
class RouteFixture : public ::testing::Test {
  protected:
    static constexpr int kGrass = 0;
    static constexpr int kClosedType = 36;
    static constexpr int kBuilding = 51;

    void SetUp() override { Fill(kGrass); }
    void TearDown() override { SetRouteNodeBudget(0); }

    Battlefield& Map() { return field_.map(); }
    void SetFine(int i, int j, int type) { SetFineType(Map(), i, j, type); }
    void Fill(int type) { FillFineType(Map(), type); }
    void FillBox(int i0, int j0, int i1, int j1, int type)
    {
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
                SetFine(i, j, type);
    }
    // The class's grid, built afresh for the planning side.
    uint8_t* Grid(int planningClass, int side = 1)
    {
        Map().FreeRouteCostGrids();
        Map().BuildRouteCostGrid(SideNumber(side), planningClass);
        return Map().RouteCostGrid(planningClass);
    }
    uint8_t Cost(const uint8_t* grid, int i, int j) { return grid[i * Map().FineHeight() + j]; }
    std::vector<uint8_t> Copy(int planningClass)
    {
        const uint8_t* grid = Map().RouteCostGrid(planningClass);
        return std::vector<uint8_t>(grid, grid + Map().FineWidth() * Map().FineHeight());
    }

    BattleMap field_;
    TestUnit unit_;
};
