#pragma once
#include <cstdint>
#include <memory>

#include "framework/RootObject.h"

class Unit;

// A short-lived visual effect of the replay: a shot in flight, a blast, thrown debris or a smoke
// patch. The Battle keeps them in its effect list, draws them at the replay step and deletes each
// when the replay step reaches its end. Never saved.
class BattleEffect : public RootObject {
  public:
    BattleEffect() = default;

    // Draws the effect as it is at the replay step; nothing before its start.
    virtual void Draw(int32_t step) = 0;
    // Whether the battle's follow-up rules apply (shots only).
    virtual bool SpawnsFollowUps() const { return false; }

    // True once the replay step reached start + lifetime. Given a flag, and for an effect with
    // follow-ups, the flag tells whether it is a heavy shell whose fragments are still to come.
    bool EffectFinished(bool* heavyPending) const;

    int32_t startStep = 0;
    int32_t lifetime = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

  protected:
    BattleEffect(const BattleEffect&) = default;
};

// One shot flying from its origin to its target; at its end it leaves a blast, fragments or a
// smoke patch, by its follow-up mode.
class ShotEffect : public BattleEffect {
  public:
    // Model codes from this one up are heavy shells that throw fragments and keep no origin.
    static constexpr int32_t kHeavyKind = 20;
    // The flame jet: it lives at least this many steps, twice its flight.
    static constexpr int32_t kFlameKind = 18;
    static constexpr int32_t kFlameMinimumSteps = 120;
    // The shotgun-like kind's cloud of pellets.
    static constexpr int32_t kPellets = 600;

    void Draw(int32_t step) override;
    bool SpawnsFollowUps() const override { return true; }

    Unit* shooter = nullptr;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float targetZ = 0.0f;
    // Degrees, from the origin towards the target.
    float heading = 0.0f;
    uint8_t raised = 0;
    // Below the heavy kinds the base point is the origin.
    uint8_t hasOrigin = 0;
    // The projectile's look (the model code).
    int16_t kind = 0;
    // 0 none, 1 blast or fragments, 2 smoke patch, 3 long smoke patch.
    int32_t followUpMode = 0;
    uint8_t secondVariant = 0;
    float blastSize = 0.0f;
    uint8_t piecesSpawned = 0;
    // Shown at all: the round is seen and flies for some steps.
    uint8_t seen = 0;
    float originHeightOffset = 0.0f;
    // Cleared at creation; the flame jet sets it once lengthened.
    uint8_t firstDrawn = 0;
    // The flame jet's flight before it was lengthened: the jet grows over it and its tail
    // follows over it at the end.
    int32_t firstLifetime = 0;
    // The pellets' spread about the target (x, y, z each), made on the first draw that needs it.
    std::unique_ptr<float[]> pelletOffsets;

    // A flame jet lasts twice its flight, at least kFlameMinimumSteps; called once, as the shot is
    // made, rather than on its first draw, so that its end never depends on a frame being drawn.
    // The end decides when the shot leaves the effect list, when its blast or smoke at the target
    // starts and when the replay counts as finished; lengthened on a first draw it would end at
    // its bare flight whenever no frame drew it in time (a minimised window, a hidden enemy's jet
    // that is never drawn, a replay update stepping past a short flight) and the same replay would
    // show its fire at the target at another step. Only the replay's effects read it, never play.
    void LengthenFlame();

  private:
    // The projectile at fraction f of its flight, in a frame at its point turned to its heading.
    void DrawProjectile(float f, float size, float zo, float zt, float reach);
    // A rocket's smoke: along its path when launched from the air, else the launcher's cloud.
    void DrawSmokeTrail(float f, float ox, float oy, float zo, float zt, float arcFactor);
    void DrawFlame(int32_t step, float ox, float oy, float oz, float aim);
};

// Pieces of one kind shared by blasts and debris: velocity, angles, spin, size and texture.
struct EffectPieces {
    // Draws the pieces from the last to the first as they are t seconds after the start, those
    // whose height relative to the centre is above the floor; the slot's texture from the effect
    // row (family 0) or the fragment row.
    void Draw(float t, float floor, int32_t family) const;
    // The four draws every piece ends with: two start angles and two spin rates.
    void DrawSpin(int32_t i);

    static constexpr int32_t kMaxPieces = 250;
    int32_t count = 0;
    float velocity[kMaxPieces][3] = {};
    float angles[kMaxPieces][2] = {};
    float spin[kMaxPieces][2] = {};
    float halfSize[kMaxPieces] = {};
    int8_t textureSlot[kMaxPieces] = {};
};

// An explosion: thrown pieces and rising smoke puffs.
class BlastEffect : public BattleEffect {
  public:
    static constexpr int32_t kMaxPuffs = 10;

    void Draw(int32_t step) override;
    // Sets up the pieces and puffs at random (models/EffectSetup.cpp).
    void InitPieces();

    uint8_t raised = 0;
    float size = 0.0f;
    float lowestPieceHeight = 0.0f;
    int32_t variant = 0;
    uint8_t structureBlast = 0;
    EffectPieces pieces;
    int32_t puffCount = 0;
    float puffStart[kMaxPuffs] = {};
    float puffOffset[kMaxPuffs][3] = {};
    float puffSize[kMaxPuffs] = {};
    float puffRate[kMaxPuffs] = {};
    uint8_t puffTextureSet[kMaxPuffs] = {};
};

// Tumbling pieces thrown from a point.
class DebrisBurstEffect : public BattleEffect {
  public:
    void Draw(int32_t step) override;
    // Sets up the pieces from the strength and heading (degrees) (models/EffectSetup.cpp).
    void InitPieces(float strength, float heading);

    uint8_t textureFamily = 0;
    EffectPieces pieces;
};

// Fragments of a heavy shell around its impact, thrown away from the shooter.
class ImpactDebrisEffect : public DebrisBurstEffect {
  public:
    // Sets up the fragments thrown away from the shooter's point (models/EffectSetup.cpp).
    void InitPieces(float shooterX, float shooterY);
};

// A patch of smoke left on the ground.
class SmokePatchEffect : public BattleEffect {
  public:
    void Draw(int32_t step) override;

    // Lasts longer and is drawn 2.15 times as large.
    uint8_t longPatch = 0;
};
