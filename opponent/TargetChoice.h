#pragma once
#include <cstdint>

class Unit;

// Scores one ammunition kind against the candidate and keeps it when it beats the best so far.
void EvaluateBestKind(Unit& scorer, Unit& candidate, float& best, int32_t& bestKind, int32_t kind);
// Tries the kinds the scorer has rounds of in the order that suits the candidate; the best kind
// (0 when none scored) and its score.
int32_t RunAmmunitionOrder(Unit& scorer, Unit& candidate, float* outBest);
// Kind 0 against a near candidate during the nearby search.
void ConsiderNearbyTarget(Unit& scorer, Unit& candidate);
// Offers a unit of the battle to the scorer's search when the scorer may engage it.
void ConsiderNearbyCandidate(Unit& candidate, Unit& scorer);
// The best target an idle unit could take a shot at now (none scoring above 0.01: none).
Unit* FindBestNearbyTarget(Unit& scorer);
// The score a candidate must beat to be engaged: d the distance, m the main weapon in use, h the
// unit lies hidden, n fire close by; a hidden unit refuses a far candidate by setting the score
// to 0.
float MinimumTargetScore(Unit& scorer, Unit& candidate, bool engage, float d, bool m, bool h, bool n,
                         int32_t bestKind, bool secondaryChosen, float* score);
// Some unit of the battle targets the unit.
bool IsTargetedByAnyone(Unit& unit);
// Fire close by: a unit with a target, of the unit's kind of protection, within 50 m of it, or
// within 100 m and seen by it.
bool HasNearbyFire(Unit& unit);
// A soft friend of the other side (not the scorer, nor the unit being scored) stands within 20 m
// of the candidate: blast fire at it would strike the friend too.
bool FriendCloseTo(Unit& scorer, Unit& candidate);
