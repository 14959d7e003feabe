#pragma once
// What a landing round leaves on the ground, from the numbers of its own round row: the battle
// reads them through the loaded tables, the game-data check straight from the data it packs, so
// that both judge a round by one rule.
#include <cmath>
#include <cstdint>

// The strength of a burst: 14 x ((1 - 1.6 f) x mass)^0.8 with the mass in pounds and f the
// filler fraction (high explosive's own, a tenth for the other rounds); four times for an
// infantry gun or howitzer, half for an antitank rifle, once per barrel; a fraction for the
// armour-piercing kinds (1 shot 0.3, 2 tungsten 0.15, 3 hollow charge 0.75); never below 4.
inline float BurstStrength(float mass, float filler, int32_t weaponKind, int32_t barrels, int32_t roundKind)
{
    const float base = (1.0f - 1.6f * filler) * mass;
    float s = base > 0.0f ? 14.0f * std::pow(base, 0.8f) : 0.0f;
    if (weaponKind == 3)
        s *= 4.0f;
    else if (weaponKind == 9)
        s *= 0.5f;
    if (barrels > 1)
        s *= static_cast<float>(barrels);
    if (roundKind == 1)
        s *= 0.3f;
    else if (roundKind == 2)
        s *= 0.15f;
    else if (roundKind == 3)
        s *= 0.75f;
    return s < 4.0f || !std::isfinite(s) ? 4.0f : s;
}

// The blast a smoke round's landing marks the ground with: 2^(0.8 v), v the round's weight taken
// as a power of two (the base-2 logarithm of its pounds), so its weight to the power 0.8. That is
// the power of the weight a burst's strength takes, without high explosive's factor of 14: a
// smoke shell's small burster opens the case and scarcely scores the ground, and no shipped smoke
// round leaves a mark wider than its own battery's shell. Taken as plain pounds, v would make a
// 32-lb shell's mark kilometres wide.
// A round's weight class, as the rules that raise 2 to a round's mass read it: the round rows
// hold pounds, so the class is their base-2 logarithm (0 for a row with no weight).
inline float RoundWeightClass(float pounds)
{
    return pounds > 0.0f ? std::log2(pounds) : 0.0f;
}

inline float SmokeLandingBlast(float mass)
{
    if (!(mass > 0.0f))
        return 0.0f;
    return std::exp2(0.8f * RoundWeightClass(mass));
}

// How wide (m) the mark of a blast of that size is on open ground: size^0.6 x 0.093. A mark of
// kSmallestImpactMark or less is not made.
inline float ImpactMarkAcross(float blastSize)
{
    return std::pow(blastSize, 0.6f) * 0.093f;
}
constexpr float kSmallestImpactMark = 0.5f;

// The widest crater a round of ours may leave (m across): a heavy bomb's. The game-data check
// refuses a round whose landing would leave a wider one: a figure held in another unit than the
// rules read (a smoke shell's pounds taken as a class) covers the map with one crater.
constexpr float kWidestImpactMark = 12.0f;
