#pragma once
#include <array>
#include <cstdint>
#include <limits>

// How each fine terrain type acts on a sight line or a shell's path.
namespace sight {

enum class SampleClass : uint8_t { kOpen, kStructure, kNeverBlocks, kObstacle };

constexpr SampleClass ClassOf(int32_t type)
{
    if (type <= 4 || type == 27 || type == 28 || type == 29)
        return SampleClass::kOpen;
    if (type >= 45 && type <= 50)
        return SampleClass::kStructure;
    // Bridge decks and their pieces: a line may pass below them, and they neither screen it nor
    // close a line that has gone into a building (only open ground and obstacles close that).
    if (type >= 51 && type <= 61)
        return SampleClass::kNeverBlocks;
    return SampleClass::kObstacle;
}

constexpr std::array<SampleClass, 64> MakeClasses()
{
    std::array<SampleClass, 64> table{};
    for (int32_t type = 0; type < 64; ++type)
        table[type] = ClassOf(type);
    return table;
}

inline constexpr std::array<SampleClass, 64> kClasses = MakeClasses();

// Height above the ground of a building's walls.
constexpr float StructureHeight(int32_t type)
{
    return (type == 46 || type == 48 || type == 49 || type == 50) ? 12.0f : 6.0f;
}

struct Obstacle {
    // Metres above the ground the obstacle reaches.
    float height;
    // What a 2-m sample through it lets pass: for sight, and for a shell's path.
    float sight;
    float arc;
};

// Everything not listed stands no higher than the ground and lets everything through.
constexpr std::array<Obstacle, 64> MakeObstacles()
{
    std::array<Obstacle, 64> table{};
    for (auto& entry : table)
        entry = {0.0f, 1.0f, 1.0f};
    table[1] = {1.8f, 1.0f, 1.0f};
    table[9] = {0.0f, 1.0f, 0.0f};
    table[11] = {0.0f, 0.955f, 0.97f};
    table[12] = {0.0f, 0.955f, 0.97f};
    table[16] = {0.0f, 0.0f, 1.0f};
    table[18] = {0.0f, 0.0f, 1.0f};
    table[19] = {2.0f, 0.99f, 0.995f};
    table[20] = {9.0f, 0.955f, 0.983f};
    table[21] = {9.0f, 0.91f, 0.96f};
    table[22] = {18.0f, 0.932f, 0.97f};
    table[23] = {1.8f, 0.975f, 1.0f};
    table[24] = {1.8f, 0.985f, 0.992f};
    table[25] = {1.8f, 0.99f, 0.99f};
    table[26] = {2.4f, 0.9f, 0.9f};
    table[28] = {1.8f, 1.0f, 1.0f};
    table[30] = {9.0f, 0.955f, 0.983f};
    table[31] = {9.0f, 0.91f, 0.96f};
    table[32] = {18.0f, 0.91f, 0.96f};
    table[33] = {1.8f, 0.975f, 1.0f};
    table[34] = {1.8f, 0.985f, 0.992f};
    table[35] = {1.8f, 0.99f, 0.99f};
    table[41] = {4.5f, 0.37f, 0.37f};
    return table;
}

inline constexpr std::array<Obstacle, 64> kObstacles = MakeObstacles();

// The wall type: it stops a line outright except right beside either end.
constexpr int32_t kWallType = 41;

// What a cell of each type does to a sample over it, as heights above the cell's ground, for the
// walk over plain samples: at or under `closes` the sample is not plain (ground that stops lines,
// a building's walls, a wall); at or under `screens` it passes through an obstacle. Minus
// infinity where neither ever happens. Each is the height the full test adds to the ground for
// the same question, so the sums and comparisons are the same.
struct PlainRise {
    float closes;
    float screens;
};

constexpr std::array<PlainRise, 64> MakePlainRises()
{
    constexpr float kNever = -std::numeric_limits<float>::infinity();
    std::array<PlainRise, 64> table{};
    for (int32_t type = 0; type < 64; ++type) {
        switch (kClasses[type]) {
        case SampleClass::kOpen:
            table[type] = {0.0f, kNever};
            break;
        case SampleClass::kStructure:
            table[type] = {StructureHeight(type), kNever};
            break;
        case SampleClass::kNeverBlocks:
            table[type] = {kNever, kNever};
            break;
        case SampleClass::kObstacle:
            table[type] = type == kWallType ? PlainRise{kObstacles[type].height, kNever}
                                            : PlainRise{0.0f, kObstacles[type].height};
            break;
        }
    }
    return table;
}

inline constexpr std::array<PlainRise, 64> kPlainRises = MakePlainRises();

// Bare trees in winter, and crops outside summer, screen less: only 40 % of their usual loss.
constexpr bool ThinsInSeason(int32_t type, int32_t season)
{
    if (season == 3 && (type == 20 || type == 21 || type == 30 || type == 31))
        return true;
    return season != 1 && (type == 23 || type == 33);
}

// Each screening thing in a line multiplies its sample by this, by weather index (clear to murkiest).
constexpr float kHaze[4] = {0.80f, 0.83f, 0.885f, 0.92f};

} // namespace sight
