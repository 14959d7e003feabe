#pragma once

#include <cstdint>

class PString;
class Unit;

// The words of the targeting line's kill estimate.

// How much of a hit at a location counts towards the kill estimate, by how the penetration
// compares with the armour value there: pillboxes and emplaced guns (class 6) need a clear
// margin, other targets are scored on a finer scale.
float PenetrationWeight(float penetration, float armour, bool emplaced);

// Loads "Kill: " and the word for the estimate (percent) into the text.
void KillEstimateText(PString& text, float estimate);

// How much of the target a round of the weapon, shot kind and round kind that strikes with the
// ratio of penetration to armour and the striking velocity puts out of action (0..1); the vehicle
// kind installs its own. Without one a defeated plate counts whole and a partly defeated one by
// the ratio.
using PenetrationEffectEstimate = float (*)(Unit* target, int32_t weapon, int32_t shotKind, int32_t roundKind,
                                            float ratio, float velocity);
extern PenetrationEffectEstimate gPenetrationEffectEstimate;
