#pragma once
#include <cstdint>

class PString;
class Unit;

// Small formatters of the unit information window, the briefing and the status texts. Words come
// from the string resources; these only choose the ids and the digits.

// Replaces the text with the month of the YYMM date and its year: "June 1943" (long) or "June 43".
void ScenarioDateText(PString& text, int32_t date, bool longForm);

// Appends a duration: seconds below a minute, else whole minutes rounded ("2 min" for 90 s).
void DurationText(PString& text, int32_t seconds);

// Appends the gun's barrels, calibre and barrel length: "2 x 20mm L/65" (long) or "2x20mm L/65".
void GunDescriptionText(PString& text, int32_t weapon, bool shortForm);

// Appends how fast an infantry unit moves: "Immobile", "Very Slow", "Slow", "Medium" or "Fast".
void SpeedClassText(Unit& unit, PString& text);
