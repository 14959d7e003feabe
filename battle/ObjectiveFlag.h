#pragma once
#include <cstdint>

#include "framework/RootObject.h"
#include "units/SideTypes.h"

class FileStream;
class ObjectList;
class Unit;

// A place on the map that the sides fight for: the side whose units dominate its surroundings
// holds it and scores its points at the end; it is contested while both are strong there.
class ObjectiveFlag : public RootObject {
  public:
    // Bytes of one stored flag.
    static constexpr uint32_t kStreamBytes = 13;
    // Strength around a flag above which both sides keep it contested.
    static constexpr int32_t kContestedStrength = 30;

    ObjectiveFlag();
    // A flag at a place drawn for a moment (a fortification's marker): no random placement, so the
    // simulation's generator is left alone.
    ObjectiveFlag(float px, float py, int32_t size) : x(px), y(py), sizeClass(size) {}

    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;
    // Reads a stored list of flags (owns flag, count, each flag) into list; false, with the
    // stream's error set, when the count is more than the stream holds.
    static bool ReadList(FileStream& stream, ObjectList& list);

    // Who holds the flag now, counting only what the viewing player sees when visibleOnly; a
    // change sets the Battle's change mark.
    void UpdateHolder(bool visibleOnly);
    // The flag's points for side 0 (isSideZero) or side 1.
    float ValueForSide(bool isSideZero, bool visibleOnly) const;
    // The holding side: 0 for a nation code below 5, else 1.
    int32_t HolderSide() const { return holder < 5 ? 0 : 1; }

    float x = 0.0f;
    float y = 0.0f;
    // 0 small (100 points), 1 large (300 points), any other 0.01 points.
    int32_t sizeClass = 0;
    uint8_t contested = 1;
    // Nation code of the holding side: below 5 side 0, else side 1.
    int32_t holder = 0;
    // The flag's value comes from the Battle's score base.
    uint8_t sideBound = 0;
    // With sideBound: the owning side gets the whole score base.
    uint8_t fullValue = 0;
    // The flag the player clicked near in set-up (not stored).
    uint8_t marked = 0;

  private:
    enum ForReading { kForReading };
    explicit ObjectiveFlag(ForReading) {}
};

// How strongly a unit controls the ground at the point: 0 for units off the map, inactive or
// captured, for fortifications and aircraft and beyond 100 m. Infantry count 1 a man, vehicles
// 10 (4 unarmed), full within 25 m and falling off linearly to 0 at 100 m. With visibleOnly, a
// unit counts only when the viewing player sees it, unless the pass flag of its side (by side
// number) is set.
int32_t ControlStrengthAt(Unit& unit, float px, float py, bool visibleOnly,
                          const PerSideNumber<bool>& passFlags);
