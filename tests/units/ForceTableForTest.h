#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "units/GameDataTables.h"

// A force table whose rows carry the given nation codes, in place of the loaded one while it lives.
class ForceTableForTest {
  public:
    explicit ForceTableForTest(const std::vector<uint32_t>& nations)
    {
        const size_t size = nations.size() * sizeof(ForceRecord);
        auto* block = new uint8_t[size];
        std::memset(block, 0, size);
        auto* rows = reinterpret_cast<ForceRecord*>(block);
        for (size_t i = 0; i < nations.size(); ++i) {
            rows[i].nation = nations[i];
            rows[i].period = static_cast<uint32_t>(i + 1);
        }
        gForceTable.Adopt(block, static_cast<int32_t>(nations.size()));
    }
    ~ForceTableForTest() { gForceTable.Release(); }
    ForceTableForTest(const ForceTableForTest&) = delete;
    ForceTableForTest& operator=(const ForceTableForTest&) = delete;
};
