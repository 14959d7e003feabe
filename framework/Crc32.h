#pragma once
#include <cstdint>

// One step of the reflected CRC-32 (polynomial 0xEDB88320). Turn files start it at 0 and apply
// no final inversion, so it is not the value of the common zip checksum.
uint32_t Crc32Update(uint32_t crc, uint8_t byte);
