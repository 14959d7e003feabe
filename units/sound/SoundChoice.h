#pragma once
#include <cstdint>

// Which recorded sound a shot, a burst or a soldier's call-out plays. The draws come from the
// shared generator, in the order of the action-phase computation.

// Size of the burst of the weapon's round, 0 (small) to 4 (heaviest), and whether it is heard at
// all. False when the weapon makes no burst.
bool ExplosionSoundClass(int32_t weapon, int32_t roundKind, int32_t& sizeClass, bool& loud);

// A report sound of a small arm's sound family.
int32_t SmallArmReportSound(int32_t soundClass);

// The small arm whose report a squad's burst of fire sounds with: a draw weighted by each member
// slot's arm and men, leaving out arms that do not reach the range or, while moving, cannot fire
// on the move. Small arm 1 when no slot weighs anything.
int32_t DrawSoundingSmallArm(const int32_t arms[], const int32_t men[], int slots, float range, bool moving);

// How many recorded variants of a call-out (voice code 0..44) the nation has; 0 for none.
int32_t VoiceVariants(int32_t nation, int32_t code);
