#pragma once
#include <filesystem>
#include <string>

// The proving grounds: battles for the tests only, never shipped, each a shipped scenario with a
// few lines changed so that a situation the shipped battles never create (an aircraft over a
// column, deep mud, a side that scores by leaving) happens in play. A proving ground's source,
// data/proving/NAME.txt, names the shipped source it starts from and its changes:
//
//   from Ostrand_Ridge              the shipped source data/scenarios/Ostrand_Ridge.txt
//   replace <a whole line>          the line as it stands in the shipped source ...
//   with <a whole line>             ... becomes this (several "with" lines make several lines)
//   drop <a whole line>             the line goes
//   add <a line>                    a line put before the source's last "end" (the battle's own,
//                                   not a group's)
//   name "<name>"                   the battle's name in the game's list
//
// Lines starting with # are comments. A change whose line the shipped source does not hold fails
// the making, so that a proving ground cannot silently drift from the battle it changes.

// Makes the proving ground NAME with the scenario tool, as its file in the program folder's
// "Scenarios" folder, where the game's list finds it; its path, or empty with the error set. The
// game data must be loaded and no battle current (the tool builds its own and gives it back).
std::string MakeProvingGround(const std::filesystem::path& programFolder, const std::string& name,
                              std::string& error);

// The source the proving ground NAME makes: the shipped source with its changes applied; empty with
// the error set when a change does not apply.
std::string ProvingGroundSource(const std::string& name, std::string& error);
