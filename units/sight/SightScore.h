#pragma once

class Unit;

// How much of the ground around the unit would be seen from the point, as Unit::SightScoreAt
// gives it; but after each sight line giveUp (when given) is asked with the score the point would
// get should every line left answer 0, and once it answers true the lines left are not traced and
// the answer is -1.
float SightScoreAt(Unit& unit, float px, float py, bool (*giveUp)(float leastScore, void* context),
                   void* context);
// The same with Unit::SightScoreAt's spread: giveUp is asked with the least the mean of the three
// points can still come to.
float SightScoreAt(Unit& unit, float px, float py, bool spread,
                   bool (*giveUp)(float leastScore, void* context), void* context);
