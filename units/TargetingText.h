#pragma once

class PString;

// The words of the targeting line's kill estimate.

// How much of a hit at a location counts towards the kill estimate, by how the penetration
// compares with the armour value there: pillboxes and emplaced guns (class 6) need a clear
// margin, other targets are scored on a finer scale.
float PenetrationWeight(float penetration, float armour, bool emplaced);

// Loads "Kill: " and the word for the estimate (percent) into the text.
void KillEstimateText(PString& text, float estimate);
