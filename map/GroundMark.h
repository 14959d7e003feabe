#pragma once
#include <cstdint>

#include "framework/RootObject.h"
#include "units/SideTypes.h"

class Battlefield;

// Side byte of the fortification that is about to dig in; its special marks take it as owner.
extern SideByte gSpecialMarkSide;

// One mark on the ground: a crater, a foxhole, debris. Marks lie in the map's two ground-mark
// lists and change the terrain type reported under them.
class GroundMark : public RootObject {
  public:
    // Bytes of one mark in the map stream.
    static constexpr int kStreamBytes = 15;

    GroundMark() = default;

    void SetUp(const Battlefield& map, int32_t kind, float x, float y, float size, float angle, float depth,
               int32_t value);
    // Heights sampled at the centre and the turned corners, and the flat and unsuitable flags.
    void UpdateGeometry(const Battlefield& map);
    // At turn start: a hidden mark shows once the enemy sees it, or at once without that option.
    void TryReveal(const Battlefield& map);
    void Reveal();

    // Draws the mark on the map, for the viewing side, after the scene's camera set-up.
    void Draw(Battlefield& map) const;

    RootObject* Clone() const override;
    // Reads the stream fields only; the reader recomputes the geometry against its map.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    // The place and the radius are set before the mark is put in a list and stay as they are while
    // it lies there: the lookups file a list's marks by them for as long as the list is unchanged.
    float x = 0.0f;
    float y = 0.0f;
    float centreHeight = 0.0f;
    float cornerHeights[4] = {};
    // Half the mark's size, metres; also the reach of the lookups that find it.
    float radius = 0.0f;
    float angle = 0.0f;
    float depth = 0.0f;
    uint8_t flat = 0;
    uint8_t unsuitable = 0;
    // A hidden mark that only its owner sees until it is revealed: one dug while the battle is
    // still in its set-up phase (a foxhole, a trench). No battle event is made for it, since no
    // replay shows the set-up. Marks of the action phase are seen by both sides at once and are
    // all recorded: the rewind to the turn's start removes them and only their events bring them
    // back into the replay.
    uint8_t discoverable = 0;
    uint8_t revealed = 0;
    // The side byte of the side that dug it.
    SideByte ownerSide;
    // 1 small, 2 large, 3 special (fortification); 0 is read but never made.
    int32_t kind = 0;
};
