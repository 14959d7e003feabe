#pragma once
#include <cstdint>

// The game counts its two sides two ways. A unit carries its side byte, as stored and streamed:
// non-zero for the Axis. The battle, the players and the texts number the sides the other way
// round: side 0 is the Axis, side 1 the Allies. The two are separate types so that one cannot be
// read as the other; SideNumberOf and SideByteOf are the one conversion between them.

// A unit's side byte as stored and streamed: non-zero for the Axis, zero for the Allies.
class SideByte {
  public:
    constexpr SideByte() = default;
    explicit constexpr SideByte(uint8_t raw) : raw_(raw) {}

    // The byte as it goes to and comes from a stream.
    constexpr uint8_t Raw() const { return raw_; }
    constexpr bool IsAxis() const { return raw_ != 0; }
    // The byte of the other side (a captured unit fights for it).
    constexpr SideByte Other() const { return SideByte(raw_ ? 0 : 1); }
    // Where a table kept by side byte holds this side's entry: the Allies first.
    constexpr int Slot() const { return raw_ ? 1 : 0; }

    // Two bytes name the same side when both or neither are set.
    friend constexpr bool operator==(SideByte a, SideByte b) { return a.IsAxis() == b.IsAxis(); }

  private:
    uint8_t raw_ = 0;
};

// The side number: 0 the Axis, 1 the Allies.
class SideNumber {
  public:
    constexpr SideNumber() = default;
    explicit constexpr SideNumber(int32_t value) : value_(value) {}

    // 0 or 1, for a stream, a text or a message.
    constexpr int32_t Value() const { return value_; }
    constexpr SideNumber Other() const { return SideNumber(1 - value_); }
    // Where a table kept by side number holds this side's entry: the Axis first.
    constexpr int Slot() const { return value_ ? 1 : 0; }
    constexpr bool IsValid() const { return value_ == 0 || value_ == 1; }

    friend constexpr bool operator==(SideNumber a, SideNumber b) { return a.value_ == b.value_; }

  private:
    int32_t value_ = 0;
};

inline constexpr SideNumber kAxisSide{0};
inline constexpr SideNumber kAlliedSide{1};
inline constexpr SideByte kAxisByte{1};
inline constexpr SideByte kAlliedByte{0};
// Both sides by number, the Axis first, for a loop over the sides.
inline constexpr SideNumber kSideNumbers[2] = {kAxisSide, kAlliedSide};

constexpr SideNumber SideNumberOf(SideByte byte)
{
    return byte.IsAxis() ? kAxisSide : kAlliedSide;
}

constexpr SideByte SideByteOf(SideNumber number)
{
    return number.Value() == 0 ? kAxisByte : kAlliedByte;
}

// A value for each side, kept in the order of the numbering Index names; only that type indexes
// it. Slot reads and writes by position, for a stream that keeps the pair in its stored order.
template <typename Index, typename T> struct PerSide {
    T values[2] = {};

    constexpr T& operator[](Index side) { return values[side.Slot()]; }
    constexpr const T& operator[](Index side) const { return values[side.Slot()]; }
    constexpr T& Slot(int i) { return values[i]; }
    constexpr const T& Slot(int i) const { return values[i]; }
    constexpr void Fill(const T& value) { values[0] = values[1] = value; }
};

template <typename T> using PerSideNumber = PerSide<SideNumber, T>;
template <typename T> using PerSideByte = PerSide<SideByte, T>;
