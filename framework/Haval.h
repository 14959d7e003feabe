#pragma once
#include <cstddef>
#include <cstdint>

class PString;

// HAVAL (version 1) with 3 passes and a 256-bit digest, exactly as published. Passwords are
// never kept: only this digest of them is.
struct HavalState {
    uint32_t count[2];       // bits hashed, low word first
    uint32_t fingerprint[8]; // the chaining words
    uint8_t block[128];      // bytes waiting for a whole block
};

constexpr size_t kHavalDigestSize = 32;

void HavalInit(HavalState& state);
void HavalUpdate(HavalState& state, const uint8_t* bytes, size_t length);
// Pads, writes the 32 digest bytes (each chaining word least significant byte first) and clears
// the whole state to zero.
void HavalFinal(HavalState& state, uint8_t out[kHavalDigestSize]);
// The 3-pass compression of the full block in state.block.
void HavalTransform(HavalState& state);
// A 256-bit digest needs no folding of the chaining words.
inline void HavalTailor(HavalState&) {}
// The digest of a string's characters alone (no length byte, no terminating zero).
void HavalDigestOfString(const PString& text, uint8_t out[kHavalDigestSize]);
