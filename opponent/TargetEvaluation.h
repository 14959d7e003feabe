#pragma once
#include <cstdint>

class Unit;
class WeightedChoiceList;

// How much the scorer wants to fire at the candidate with the ammunition kind (0 to 10, 11 none)
// now: 0 not at all to 1. Draws once when the candidate lies outside the scorer's arc.
float EvaluateScore(Unit& scorer, Unit& candidate, int32_t kind);

// ScoreFireOption (selector 0, armour variant 1) times the factor, graded into the four fire
// classes: 0 next to nothing, 1 a little, 2 useful, 3 decisive.
void ScoreFireOptionInto(Unit& shooter, WeightedChoiceList& list, Unit& target, int32_t kind, bool wide,
                         bool substitute, bool morale, float factor, bool closeBonus);
void FillFireScoreClasses(WeightedChoiceList& list, float score);

// Seconds before the scorer's weapon bears on the candidate.
float EstimateTimeToBear(Unit& scorer, Unit& candidate);

// The grades the evaluation builds on, each a list of categories with weights.
void FillValueClasses(Unit& unit, WeightedChoiceList& list, bool scale, bool useKindDefaults);
void FillThreatClasses(Unit& candidate, WeightedChoiceList& out, Unit& scorer, bool inArc, bool isKind5,
                       bool assault);
void FillSupplyClasses(Unit& scorer, int32_t kind, Unit& candidate, WeightedChoiceList& out);
void FillPressureClasses(Unit& scorer, Unit& candidate, const WeightedChoiceList& value,
                         const WeightedChoiceList& priority, WeightedChoiceList& out);
void FillAbilityClasses(Unit& scorer, Unit& candidate, int32_t kind, const WeightedChoiceList& supply,
                        WeightedChoiceList& out);
float CombineToScore(Unit& scorer, const WeightedChoiceList& pressure, const WeightedChoiceList& ability,
                     Unit& candidate);
