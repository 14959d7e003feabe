#pragma once
#include <cstdint>
#include <string>

// Writes an RGB565 picture as a PNG so that a person can look at what a test drew.
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height, int pitch);
