#pragma once
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tools/gamedata/GameDataSource.h"

// Refuses data that the rules cannot use: fixed ids missing, cross-references that lead nowhere,
// a real round in row 0, round dates that are not dates, a small-arm substitution that loops.
bool CheckGameData(const GameDataSet& set, std::vector<std::string>& errors);

// The small-arm codes that stand for a choice by nation and date, with every arm each may become.
using SubstitutionChoices = std::map<int, std::vector<int>>;
const SubstitutionChoices& SmallArmSubstitutionChoices();

// Whether every chain of substitutions from every listed small arm ends; badCode names the first
// arm whose chain comes back to itself.
bool SubstitutionChainsEnd(const TableData& smallArms, const SubstitutionChoices& choices, int& badCode);

// Penetration (mm of vertical plate) of a weapon's round row at a range, for the report.
using PenetrationEstimate = double (*)(const GameDataSet& set, int weapon, int roundRow, double range);

// A flat-plate estimate from the round's mass, striking velocity and calibre (a de Marre-type fit)
// and, for hollow charges, the round's own figure. Good enough to judge the data by eye.
double SimplePenetrationEstimate(const GameDataSet& set, int weapon, int roundRow, double range);

// Striking velocity after range metres, from the muzzle velocity and the round's drag value.
double StrikingVelocity(double muzzleVelocity, double calibre, double mass, double drag, double range);

// Prints every weapon's round rows with penetration at 100, 500 and 1,000 m, and every vehicle's
// front and side armour, so that a person can compare them with the historical figures.
void WriteGameDataReport(const GameDataSet& set, std::ostream& out,
                         PenetrationEstimate estimate = SimplePenetrationEstimate);

// Table by table, every field that holds its schema default in every listed row or has no column
// in the source: the data a person may still have to fill in, or the schema may not need.
void WriteDefaultFields(const GameDataSet& set, std::ostream& out);
