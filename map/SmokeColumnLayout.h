#pragma once
#include <cstdint>

class Battlefield;

// A smoke column as it stands this frame: its puff chain, each puff's place, lift, size and lean,
// and the box round every puff in map metres, which the column is culled by. Not valid when the
// foot is off the map.
struct SmokeColumnLayout {
    static constexpr int32_t kMaxPuffs = 13;
    struct Puff {
        int32_t index = 0;
        float rise = 0.0f, lift = 0.0f, halfSize = 0.0f, lean = 0.0f;
    };
    bool valid = false;
    int32_t chain = 0;
    int32_t type = 0;
    float size = 0.0f;
    float fade = 1.0f;
    bool seenFromHigh = false;
    float heading = 0.0f;
    float ground = 0.0f;
    float windX = 0.0f, windY = 0.0f;
    int32_t count = 0;
    Puff puffs[kMaxPuffs];
    float boxLow[3] = {}, boxHigh[3] = {};
};

// Lays out the column that Battlefield::DrawSmokeColumn draws with the same arguments.
SmokeColumnLayout LayOutSmokeColumn(const Battlefield& map, int32_t handle, float x, float y, float size,
                                    bool lowered, int32_t type, float fade);
