#pragma once
#include <cstdint>

// Which ammunition a weapon fires at the scenario date, and the classifications that follow from
// the date alone. Free functions over the game-data tables and the current Battle or Operation.

// The scenario date (YYMM) of the current battle, else of the operation; 4306 with neither.
int32_t CurrentScenarioDate();

// The temperature (setting B, 0 hot to 5 extreme cold) of the current battle, else of the
// operation; 2, a cool day that changes nothing, with neither.
int32_t CurrentTemperature();

// The round row that the weapon fires of the round kind at the current date. When none is valid
// then: mode 2 answers 0 (none); any other mode the first row of that kind, or the weapon's first
// row, so that a caller always has a row to compute with. The muzzle velocity of the chosen
// pair goes to muzzleVelocity when given.
int32_t FindWeaponRound(int32_t mode, int32_t weapon, int32_t roundKind, float* muzzleVelocity);

// Some weapons only came into service in March 1943; before that the one below them stands in.
int32_t WeaponVariantForDate(int32_t weapon);

// Months since June 1941 (may be negative).
int32_t MonthIndexOfDate(int32_t date);

// How long ago the date lies, as an entry of the caller's table of at least 47 classes: the
// entry for the number of months back, 1 for 47 months or more (or with no scenario), the first
// entry for a date still ahead.
int8_t DateOffsetClass(int32_t date, const uint8_t* table);

// The factor of a date class (0..16); other classes answer 1.
float DateTableFactor(int32_t index);

// A special-round rating lowered by how scarce such rounds were in the current year (0..5);
// ratings of 6 and above stand.
int32_t AdjustRatingForYear(int32_t rating, bool lateRow);

// The shares (percent) of a weapon's load by round kind for one of its load entries: out[0],
// out[1], out[3], out[4], out[5] for kinds 0, 1, 3, 4, 5, and out[2] set when rated rounds of
// kind 2 are to be had. Shares of kinds not available at the current date move to others.
// Answers the entry's rating for the year (0 when kind 2 is not available).
int32_t WeaponAmmoInfo(int32_t weapon, bool lateRow, int32_t entry, int32_t out[6]);
