#pragma once
#include <memory>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "map/Battlefield.h"
#include "map/MapFixture.h"

// A current battle on a flat open map of w x h cells (20 m each), for one test.
struct BattleMap {
    explicit BattleMap(int w = 10, int h = 10)
    {
        battle.SetBattlefield(BuildMap(w, h, CellSource()).release());
        gBattle = &battle;
    }
    ~BattleMap()
    {
        gBattle = nullptr;
        gOperation = nullptr;
    }
    Battlefield& map() { return *battle.GetBattlefield(); }
    // Gives the fine cell under the point a terrain type, keeping its height.
    void SetType(float x, float y, int type)
    {
        uint16_t& cell = map().FineCell(static_cast<int>(x * 0.5f), static_cast<int>(y * 0.5f));
        cell = static_cast<uint16_t>((type << 10) | (cell & Battlefield::kHeightIndexMask));
    }
    // The whole 20-m cell of the point takes the type.
    void SetCellType(float x, float y, int type)
    {
        const int ci = static_cast<int>(x / 20.0f) * 10, cj = static_cast<int>(y / 20.0f) * 10;
        for (int i = ci; i < ci + 10; ++i)
            for (int j = cj; j < cj + 10; ++j)
                SetType(i * 2.0f + 1.0f, j * 2.0f + 1.0f, type);
    }
    void SetZone(int cx, int cy, int zone)
    {
        CellRecord& c = map().Cell(cx, cy);
        c.flags = static_cast<uint8_t>((c.flags & 0x07) | (zone << kCellZoneShift));
    }
    Battle battle;
};
