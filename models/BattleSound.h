#pragma once
#include <cstdint>

#include "framework/SoundObject.h"

class Unit;

// A sound placed in the 3-D scene: the sound manager works its loudness and pan out from where it
// lies in the camera's frame and how far it carries. It lies at a map point or follows a unit.
class PositionalSound : public SoundObject {
  public:
    // Ranked by the listener's distance from the sound, not by the level the sound was given: when
    // the channels run short, the sounds nearest the camera keep them. The sound manager ranks
    // within a group, and the level (how far the sound carries) comes from the sound's code as the
    // group does: ranked by level, the sounds of a group would all tie, and a near shot could
    // never take the channel of a far one.
    float GetRankDistance() override { return ListenerDistance(); }
    bool Start() override { return Start3D(0); }
    // Places the sound at a world point through the camera's frame, whatever matrix is current.
    void PlaceInView(float px, float py, float pz);
    void InitAt(uint32_t number, int32_t code, float px, float py, float pz);
    void InitOnUnit(uint32_t number, int32_t code, Unit* followed);

    float range = 0.0f;
    float secondFactor = 1.0f;
    Unit* unit = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;

  protected:
    // Takes the sound's range, group and priority from its code; the kinds differ only in the
    // volume step they ask of the sound manager.
    virtual void InitVolume(uint32_t number, int32_t code) = 0;
};

// A battle sound that plays once, at a map point or following a unit.
class BattleSound : public PositionalSound {
  public:
    bool IsFinished() override { return Channel() == nullptr; }
    bool IsLooping() override { return false; }
    // Moves the sound to where its unit now seems to be (an aircraft is heard from high above).
    void UpdatePosition() override;

  protected:
    void InitVolume(uint32_t number, int32_t code) override;
};

// A battle sound that loops until it is stopped: engines and tracks.
class BattleSoundB : public PositionalSound {
  public:
    bool IsFinished() override { return false; }
    bool IsLooping() override { return true; }
    void UpdatePosition() override;

  protected:
    void InitVolume(uint32_t number, int32_t code) override;
};
