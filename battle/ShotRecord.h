#pragma once
#include <cstdint>

#include "framework/RootObject.h"
#include "units/SideTypes.h"

class BattleEvent;
class Unit;

// What a timed item rides on while it moves: a unit (or none), where it is now, how far it moves
// each step, and whether it struck a building on landing.
struct ShotCarrier {
    Unit* unit = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float stepX = 0.0f;
    float stepY = 0.0f;
    uint8_t buildingHit = 0;
};

// One round in flight: made when a unit fires, kept by the Battle in a timed-item list until its
// due step, when the landing is applied to the units there. Never streamed; fields that the
// firing code does not set stay 0.
class ShotRecord : public RootObject {
  public:
    ShotRecord() = default;

    // The kind-1 event that shows the round in the replay, or null.
    BattleEvent* projectileEvent = nullptr;
    // Step clock value at which the round lands.
    int32_t dueTime = 0;
    int32_t shotKind = 0;
    int32_t weapon = 0;
    int32_t roundKind = 0;
    // Small-arms strength (bullets and flame).
    float attackValue = 0.0f;
    int32_t rangeBand = 0;
    float startX = 0.0f;
    float startY = 0.0f;
    float startHeight = 0.0f;
    float landingX = 0.0f;
    float landingY = 0.0f;
    float landingHeight = 0.0f;
    // Landing point minus the first aim point.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // The chance with which a struck vehicle was hit.
    float hitChance = 0.0f;
    // The vehicle a direct hit struck, else null.
    Unit* struckUnit = nullptr;
    Unit* shooter = nullptr;
    // The shooter's target when it fired.
    Unit* target = nullptr;
    SideByte side;
    uint8_t classOneMarker = 0;
    uint8_t classThreeSmallArms = 0;
    uint8_t areaOrAirFire = 0;
    // Fired by an aircraft: the round comes down on its mark from above.
    uint8_t airShooter = 0;
    // The best small-arms class of the fire (1..3), which also sizes its fright.
    int32_t attackClass = 0;
    // A thrown weapon or a charge: it lands where it was thrown, untraced.
    uint8_t special = 0;
    // Aimed fire at a unit: the target can tell where it came from and may turn to face it.
    uint8_t locatable = 0;
    // Which of the Battle's two timed-item lists holds the record.
    uint8_t listFlag = 0;
    // A map mark appearing: only the sight lines within the radius of the landing point are
    // traced again. The mark's lifetime and delay come along.
    uint8_t marker = 0;
    float markRadius = 0.0f;
    int32_t markLifetime = 0;
    int32_t markDelay = 0;
    // The item moves with its carrier each step until it is due.
    uint8_t followsCarrier = 0;
    ShotCarrier carrier;
    // The round burst inside a building.
    uint8_t buildingHit = 0;
    // Cover counts for less against the blast: the exposure's square root is taken.
    uint8_t softCover = 0;
    // The round strikes a vehicle's roof (an exploding vehicle's own blast), and it strikes a
    // front plate where the front shield of the type does not guard.
    uint8_t topAttack = 0;
    uint8_t noFrontShield = 0;
    // What the blast worked out for the hit rules to read: its second factor.
    float secondFactor = 0.0f;
};
