#pragma once
#include <cstdint>

class Unit;

// One proposal of a spotted level, handed to each observer in turn: how far the observed unit
// is heard and how far its firing shows, the factor on its signature, and the best level so far.
struct SpottingRecord {
    float range = 0.0f;
    float flash = 0.0f;
    float factor = 1.0f;
    Unit* observed = nullptr;
    int32_t level = 0;
};

// A sight or hearing distance as the small whole number the reports show: a tenth of it plus 2.
int32_t ScaleAndRound(float x);
