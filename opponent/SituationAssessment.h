#pragma once
#include <cstdint>

#include "opponent/WeightedChoiceList.h"

class Unit;

// A unit's situation as graded judgements: how calm it is, how far its planned point lies, how
// far beyond its weapon's reach, how hard the enemies aiming at it hurt, how exposed it is and
// how well it hurts its own target. skipAssessment marks an armoured unit facing an armed
// target: it fights instead of being graded.
struct SituationSets {
    WeightedChoiceList stress;
    WeightedChoiceList distance;
    WeightedChoiceList reach;
    WeightedChoiceList threat;
    WeightedChoiceList exposure;
    WeightedChoiceList firePower;
    uint8_t skipAssessment = 0;
};

// The two scores of the unit's situation at the distance (metres) from the planner's point:
// primary always, secondary only when asked (null skips it). Both 0 when the unit fights.
void AssessUnitSituation(Unit& unit, float distance, float* primary, float* secondary);
// Fills the six judgements; may give the unit its target.
void FuzzifyUnitSituation(Unit& unit, SituationSets& sets, float distance);
float ScoreSituationPrimary(Unit& unit, SituationSets& sets);
float ScoreSituationSecondary(Unit& unit, SituationSets& sets, float distance);
// Two grades (0..6, 3 neutral) as one: the lower below 3, the higher from 3, their sum less 3
// across the middle.
int8_t GradeCombineRule(int8_t first, int8_t second);
