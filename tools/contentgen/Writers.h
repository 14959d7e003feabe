#pragma once
#include <cstdint>
#include <string>
#include <vector>

// File writers of the generator. Each writes to a temporary name beside the target and renames
// it, so an interrupted build never leaves half a file that looks finished.

// 24-bit uncompressed Windows bitmap, bottom row first; pixels are 0x00RRGGBB, top row first.
bool WriteBmp(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// RIFF WAVE, 16-bit PCM at the rate, samples interleaved by channel.
bool WriteWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples);
// 8-bit RGB PNG, deflated at a fixed level so the same picture always gives the same bytes.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
// 8-bit RGBA PNG; pixels are 0xAARRGGBB, top row first.
bool WritePngWithAlpha(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
