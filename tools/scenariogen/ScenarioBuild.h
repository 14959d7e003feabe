#pragma once
#include <string>

#include "ScenarioText.h"

class Battle;

// Turns a description into the game's own Battle: the map, the settings, the flags, the units on
// the map and the groups that arrive later, checking everything a player would trip over. The
// game data must be loaded and the unit kinds registered.
//
// On success the new Battle is the current one (gBattle). On a fault nothing is left current
// and the error names the line.
bool BuildScenarioBattle(const ScenarioDescription& description, ScenarioError& error);

// Makes the current battle the first of an operation over its map (gOperation): the front's axis
// from the attacker's edge, its start at the far side of the attacker's zones, the battle count,
// depth, window, supply and scoring, and the groups, which arrive for later battles. False, with
// the error set and nothing made, when the description cannot make an operation.
bool BuildScenarioOperation(const ScenarioDescription& description, ScenarioError& error);

// Writes the current battle as a scenario file through the game's own saved-game writer, with
// the scenario editor's flag set, the scenario's name as the game's name and its seed as the
// shared seed. The file is what the game itself makes of the battle when it reads it (read with
// the scenario's seed, then written again), so that reading and writing it again gives the same
// bytes. False, with the error set and no file written, when the game refuses its own writing.
bool WriteScenarioFile(const ScenarioDescription& description, const std::string& path, ScenarioError& error);

// The whole tool: read, check, build, write the scenario and (when a path is given) its map
// picture. Nothing is written on a fault.
bool MakeScenario(const std::string& source, const std::string& scenarioPath, const std::string& picturePath,
                  ScenarioError& error);
