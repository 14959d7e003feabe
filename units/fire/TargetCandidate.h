#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class Unit;

// One enemy a unit could engage, with the score it was given; owned by the candidate list.
class TargetCandidate : public RootObject {
  public:
    TargetCandidate(Unit* candidateUnit, float candidateScore) : unit(candidateUnit), score(candidateScore) {}

    Unit* unit;
    float score;
};

// Highest score first.
int CompareTargetCandidates(RootObject* a, RootObject* b, void* context);
