#pragma once
#include <cstdint>
#include <vector>

#include "ScenarioText.h"

class Battlefield;

// The coarse map a description gives: per 20-m cell its elevation, terrain code, second code and
// set-up zone, as the map stream stores them.
struct ScenarioCells {
    int32_t width = 0, height = 0;
    std::vector<float> elevation;
    std::vector<uint8_t> code;
    std::vector<uint8_t> second;
    std::vector<uint8_t> zone;
    // Per cell, the description line of the building standing there (0 for none).
    std::vector<int> buildingLine;
    size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(x) * height + y; }
};

// Metres per stored elevation step: the map keeps heights in whole steps of three height units.
constexpr float kScenarioHeightUnit = 0.833f;

// Lays the description's ground, water, roads, areas, lines, buildings and zones into cells.
// False with the error set for a bridge that crosses no water, a road that crosses deep water
// without one, a building outside the map or in the cell of another, or a zone of the wrong side.
bool LayScenarioCells(const ScenarioDescription& description, ScenarioCells& cells, ScenarioError& error);

// A new map built from the cells as a load builds it, with the cameras at the sides' home edges.
// False with the error set when a building's ground cannot be levelled.
Battlefield* BuildScenarioMap(const ScenarioDescription& description, const ScenarioCells& cells,
                              ScenarioError& error);
