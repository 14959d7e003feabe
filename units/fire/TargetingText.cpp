/*
 * Turns penetration against armour into a weight, and a percentage into a word, by walking falling
 * thresholds until the first one is met.
 */
#include "units/fire/TargetingText.h"

#include "framework/PString.h"

namespace {

enum : int { kKillLabel = 1340, kFirstKillWord = 1341 };

} // namespace

float PenetrationWeight(float pen, float armour, bool emplaced)
{
    // Penetration 96 against armour 100 scores 0.25 here, as it passes 100 / 1.05, but 0.3 on the
    // finer scale below.
    if (emplaced) {
        if (pen >= armour / 0.95f)
            return 1.0f;
        if (pen >= armour)
            return 0.75f;
        if (pen >= armour / 1.05f)
            return 0.25f;
        return 0.0f;
    }
    static const float kAtLeast[10] = {1.15f, 1.1f, 1.05f, 1.0f, 0.975f, 0.95f, 0.925f, 0.9f, 0.85f, 0.82f};
    static const float kWeight[10] = {1.0f, 0.95f, 0.85f, 0.625f, 0.42f, 0.3f, 0.2f, 0.125f, 0.04f, 0.01f};
    for (int i = 0; i < 10; ++i)
        if (pen >= kAtLeast[i] * armour)
            return kWeight[i];
    return 0.0f;
}

void KillEstimateText(PString& text, float estimate)
{
    static const float kAtLeast[8] = {90.0f, 70.0f, 50.0f, 33.0f, 23.0f, 12.0f, 5.0f, 0.5f};
    text.LoadResource(kKillLabel);
    int word = 8;
    // An estimate of 40 first meets 33, so word is 3; below 0.5 it stays 8, the last word.
    for (int i = 0; i < 8; ++i)
        if (estimate >= kAtLeast[i]) {
            word = i;
            break;
        }
    text.AppendResource(kFirstKillWord + word);
}
