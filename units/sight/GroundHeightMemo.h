#pragma once
#include <cstdint>

class Battlefield;

// Ground heights under points, remembered while one memo is open. The computer's scoring asks
// where each of two units stands several times for every candidate (for the sight line, the
// distance, each way the fire is traced) and the height grid's blend of four corners is the
// dearest part of the answer. A place is remembered by its map and its coordinates to the bit,
// so the memo answers exactly what the map would. It is only right while the ground does not
// change: open one only around work that changes nothing on the map. Memos nest; the innermost
// answers. With none open every height is read from the map.
class GroundHeightMemo {
  public:
    GroundHeightMemo();
    ~GroundHeightMemo();
    GroundHeightMemo(const GroundHeightMemo&) = delete;
    GroundHeightMemo& operator=(const GroundHeightMemo&) = delete;

    // static_cast<float>(map.GroundHeight(x, y)), through the open memo if any.
    static float GroundAt(const Battlefield& map, float x, float y);

    // Heights answered from this memo without reading the map.
    int32_t SharedCount() const { return shared_; }

  private:
    struct Place {
        const Battlefield* map;
        uint32_t x, y;
        float ground;
    };
    // Places go to a slot picked from their coordinates: a scoring pass keeps the scorer's place
    // and a candidate's or two in play, and a lookup must stay far cheaper than the map's.
    static constexpr int32_t kSlotBits = 4;
    static constexpr int32_t kSlots = 1 << kSlotBits;

    static int32_t SlotOf(uint32_t x, uint32_t y);

    Place places_[kSlots] = {};
    int32_t shared_ = 0;
    GroundHeightMemo* outer_ = nullptr;
};
