#pragma once
#include <cstddef>
#include <cstdint>

// The check a saved game carries of its own, after its coded bytes: an 8-byte marker, then the
// CRC-32 of every byte before the CRC (big-endian). The CRC is the common zip form, started at all
// ones and inverted at the end, so that zero bytes added in front change it too. The game-state
// reader asks only for what its format holds and the decoder stops at its end symbol, so the seal
// is never read as content; a file written before files were sealed reads as it always did.

constexpr size_t kSealMarkerSize = 8;
constexpr size_t kSealSize = kSealMarkerSize + 4;
extern const uint8_t kSealMarker[kSealMarkerSize];

// The running CRC of the bytes a seal covers.
class SealCrc {
  public:
    void Add(const uint8_t* bytes, size_t count);
    // The CRC of everything added so far.
    uint32_t Value() const { return ~crc_; }
    uint64_t Count() const { return count_; }

  private:
    uint32_t crc_ = 0xFFFFFFFFu;
    uint64_t count_ = 0;
};

// The seal that follows the bytes added to crc (crc takes the marker in too).
void MakeSeal(SealCrc crc, uint8_t out[kSealSize]);

// What a file's last bytes say of it.
enum class SealState {
    kAbsent,    // no seal: a file written before files were sealed, or one not sealed at all
    kIntact,    // sealed, and every byte before the seal is as it was written
    kBroken,    // sealed, and something before the seal or in its CRC changed
    kUnreadable // the file could not be read
};

// Reads the whole file at fd from its start (with pread; the position stays). size is the file's
// size; sealedSize becomes the size without the seal when it is intact, the whole size otherwise.
SealState CheckFileSeal(int fd, uint64_t size, uint64_t& sealedSize);
