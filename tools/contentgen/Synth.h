#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Recipe.h"

// What a sound recipe declares about itself, checked against the index.
struct SoundHeader {
    int channels = 1;
    double lengthMs = 0;
    bool loop = false;
};

constexpr int kSynthRate = 22050;

// Synthesises a sound recipe into interleaved 16-bit samples at 22,050 Hz. A looping sound wraps
// every tail (notes, echoes) around its end so that the last sample runs on into the first. False
// with a message naming the recipe line when a line cannot be played.
bool SynthesiseSound(const Recipe& recipe, SoundHeader& header, std::vector<int16_t>& samples,
                     std::string& error);
