#pragma once
#include <array>
#include <cstdint>

#include "framework/RootObject.h"
#include "units/SideTypes.h"

class FileStream;
class Unit;

// One weapon of an infantry unit as a snapshot keeps it: a word and two bytes.
struct SnapshotWeaponTriple {
    uint16_t word = 1;
    uint8_t first = 0;
    uint8_t second = 0;
};

// The infantry kind's share of a snapshot: its grenades, a byte per man (the men of each member
// slot, at most four), two packed bytes, up to three weapons (one unless the type has a support
// weapon or leads), and three flags.
struct InfantrySnapshotPart {
    uint8_t explosiveCount = 0;
    uint8_t memberCounts[4] = {};
    // Packed A: bit 7 captured, bits 4-6 the fatigue level, bits 0-3 the action's low bits.
    uint8_t captured = 0;
    uint8_t fatigueLevel = 0;
    uint8_t orderType = 0;
    // Packed B: bits 6-7 the figure that fell (1..3, 0 none), bits 3-5 the antitank weapons left,
    // bits 0-2 the charges left.
    uint8_t figureDownMark = 0;
    uint8_t antitankCount = 0;
    uint8_t assaultLevel = 0;
    SnapshotWeaponTriple weapons[3];
    // The infantry flags 2, 3 and 4 of the record.
    uint8_t freed = 0;
    uint8_t fireState = 0;
    uint8_t onSkis = 0;
};

// The vehicle kind's share of a snapshot.
struct VehicleSnapshotPart {
    // -1 while the vehicle is intact; kept in 16 bits.
    int16_t disabledMarker = -1;
    // Degrees relative to the hull (kept to 1/90), and degrees a step (to 1/1000).
    float turretAngle = 0.0f;
    float turretTurnRate = 0.0f;
    uint8_t carriedFlag1 = 0;
    uint8_t mainWeaponOut = 0;
    uint8_t carriedFlag2 = 0;
    uint8_t buttonedUp = 0;
    // Either value of the vehicle's float pair is not zero.
    uint8_t floatPairSet = 0;
    uint8_t damageBytes[3] = {};
};

// The visible state of a unit at one step, as the replay puts it back (a kind-0 event). The
// encodings are coarse on purpose: rates and the aim pair keep two or three decimals, and member
// delays are drawn afresh.
struct UnitSnapshotData {
    // Bit places in the packed word: casualties (5 bits), status (3), removal mark (2), first
    // order type (5), then the nine flags (immobilised, area target, off-map fire, keep target,
    // contact lost, found again, hidden, second immobilised flag, covered arc in force).
    static constexpr int kCasualtyShift = 0;
    static constexpr int kStatusShift = 5;
    static constexpr int kRemovedShift = 8;
    static constexpr int kOrderShift = 10;
    static constexpr int kFlagShift = 15;
    static constexpr int kAreaTargetFlag = 1;
    static constexpr int kHiddenFlag = 6;

    // The spotted status the record holds (0 to 5).
    int32_t Status() const { return static_cast<int32_t>((packed >> kStatusShift) & 7u); }
    // One of the nine flags, by its index in the list above.
    bool Flag(int index) const { return ((packed >> (kFlagShift + index)) & 1u) != 0; }

    // 1 present, 2 absent, 0 present from this step on.
    uint32_t presence = 1;
    Unit* unit = nullptr;
    Unit* target = nullptr;
    // Casualties (5 bits), status (3), removed (2), first order type (5), then nine flags.
    uint32_t packed = 0;
    float stress = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float elevation = 0.0f;
    float heightAboveGround = 0.0f;
    float facing = 0.0f;
    float speed = 0.0f;
    float turnSpeed = 0.0f;
    float aimTime = 0.0f;
    // At scale 50.
    int16_t rate = 0;
    // At scale 200.
    int16_t aimPair[2] = {0, 0};
    float apparentX = 0.0f;
    float apparentY = 0.0f;
    int8_t positionError[2] = {0, 0};
    float areaX = 0.0f;
    float areaY = 0.0f;
    uint16_t ammunition[10] = {};
    uint8_t memberState[3] = {};
    int16_t memberDelay[3] = {};
    uint8_t memberByte[3] = {};
    // What the kinds add: the carrier and passenger links (the unit pair), the unit's own linked
    // unit, one byte of an aircraft, and the infantry or vehicle part.
    Unit* links[2] = {nullptr, nullptr};
    Unit* linkedUnit = nullptr;
    uint8_t kindByte = 0;
    // A share (0..1) of the kinds' own.
    float fraction = 0.0f;
    InfantrySnapshotPart infantry;
    VehicleSnapshotPart vehicle;
};

// One thing that happens at a step of the action phase, recorded while the minute is computed
// and run again by the replay. The poster sets the kind and the fields that the kind uses.
class BattleEvent : public RootObject {
  public:
    enum Kind : int8_t {
        EventUnitState = 0,
        EventShot = 1,
        EventSound = 2,
        EventImpact = 3,
        EventStructureHit = 4,
        EventMarkAdded = 5,
        EventMarkRemoved = 6,
        EventDebrisAdded = 7,
        EventDebrisRemoved = 8,
        EventStructureMarked = 9,
        EventCellRecord = 10,
        EventUnitAction = 11,
        EventCellChanged = 12,
        EventLargeEffect = 13,
    };

    // Bytes of the fixed head of every stored event, and the largest stored kind.
    static constexpr int32_t kHeadBytes = 13;
    static constexpr int8_t kLastKind = EventLargeEffect;

    BattleEvent() = default;

    // The stored record: the head, then the kind's own part and its padding. A kind-0 event is
    // read for the unit its id names (the layout follows the unit's kind and type); Read fails,
    // with the stream's error set, for an id naming no unit or a kind outside 0..13.
    void Read(FileStream& stream) override;
    void Write(FileStream& stream) override;

    int8_t kind = EventUnitState;
    // Step of the action phase (25 ms each) at which the replay runs the event.
    int16_t dueStep = 0;
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;

    // A sound: its number (0 none), what kind of sound it is, the unit it comes from, and for
    // each side where that side hears it from and whether it hears it at all.
    uint32_t soundNumber = 0;
    uint16_t soundCode = 0;
    Unit* sourceUnit = nullptr;
    // Played even while the replay steps fast.
    uint8_t playAlways = 0;
    // Both kept by side number: the Axis's entry first, as the stream stores them.
    PerSideNumber<std::array<float, 3>> sidePosition;
    PerSideNumber<uint8_t> heard;
    float volume = 0.0f;

    // An impact: a heavy one raises the cell to its heavy level.
    uint8_t heavy = 0;
    // Debris added: the ground mark to make.
    float size = 0.0f;
    float angle = 0.0f;
    float depth = 0.0f;
    int32_t markKind = 0;
    int32_t value = 0;
    // A cell record: a structure's damage and destroyed state.
    float damagePoints = 0.0f;
    uint8_t destroyed = 0;

    // A unit's state (kind 0).
    UnitSnapshotData snapshot;
    // A shot (kind 1), drawn flying from the shooter (the event's point) to the end point.
    Unit* shooter = nullptr;
    // The unit aimed at; cleared when the flight ends where its traced path stops.
    Unit* targetUnit = nullptr;
    float endX = 0.0f;
    float endY = 0.0f;
    float endHeight = 0.0f;
    // Blast fall-off of the round; a small spread for bursts.
    float spread = 0.0f;
    // Size of the trace drawn (the arc of the stream).
    float arc = 0.0f;
    // Steps from leaving the gun to arrival.
    int32_t flightSteps = 0;
    // The projectile's look; below 20 the start point is kept.
    uint16_t modelCode = 0;
    // 0..3: how the trail is drawn.
    int32_t shotClass = 0;
    uint8_t flagB = 0;
    // Shown even where the shooter is hidden.
    uint8_t alwaysVisible = 0;
    // The round is seen in flight (a tracer).
    uint8_t visibleInFlight = 0;

    // A map mark added (kind 5): its value, kind, size, spread and class.
    int32_t markClass = 0;
    // A unit's own action (kind 11): the unit, four small values and seven flags.
    Unit* actionUnit = nullptr;
    uint8_t actionValues[4] = {};
    uint8_t actionFlags[7] = {};
    // A large effect (kind 13): its two values and which sides may see it.
    float effectValues[2] = {0.0f, 0.0f};
    // Kept by side number, the Axis's entry first.
    PerSideNumber<uint8_t> visibleToSide;

  private:
    void WriteUnitState(FileStream& stream);
    void ReadUnitState(FileStream& stream);
};
