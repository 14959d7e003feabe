#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "units/SideTypes.h"

class Battle;
class Battlefield;
class Game;
class Unit;

struct Shipped {
    std::string file; // as the list shows it, without the extension
    std::string path; // in the test's program folder
};

// The shipped scenario files the build made whose extension (".qve" a battle, ".qvf" an
// operation) is one of those given, where the build put them, sorted by path.
std::vector<std::string> ShippedFiles(std::initializer_list<std::string_view> extensions);
// The shipped battles the build made, copied into the test's program folder where the game
// looks for them, sorted by name.
std::vector<Shipped> CopyShipped(const std::filesystem::path& programFolder);
// The shipped operation, copied into the test's program folder where the game looks for it; its
// path there.
std::string CopyShippedOperation(const std::filesystem::path& programFolder);
// The side's active unit of the kind and type nearest the point; null when it has none.
Unit* UnitNear(Battle& battle, SideNumber side, int32_t kind, int32_t type, float px, float py);
// Loads the file as the play command does: the list's start takes the file's seed.
bool LoadAsFromTheList(Game& game, const std::string& path);
// Loads the file as the list's start does, with the generator seeded as given.
bool LoadFromTheListSeeded(Game& game, const std::string& path, uint32_t seed);
// Loads the file seeded with 1944 and opens its battle screen for one player on side 0 against
// the computer, with the fog of war the player's options hold (a fresh data folder's default);
// null when it cannot be read.
Battle* OpenAgainstTheComputer(Game& game, const std::string& path);
// The same with every unit in plain sight, the player on the side given.
Battle* OpenAgainstTheComputerInPlainSight(Game& game, const std::string& path, int32_t localSide = 0);
// The shipped battle of that name from the build's program folder, with its pictures, opened so
// against the computer with the player on the side given, its scene drawn over the whole screen
// (no view pane); null when it cannot be read.
Battlefield* OpenShippedSceneInPlainSight(Game& game, const std::string& name, int32_t localSide);
// Ends the minute just computed as the player does: the replay played through past its end, then
// the done command, which takes the battle on to the next orders phase (or to its report, when
// the minute ended the battle).
void EndTheComputedMinute(Battle& battle);
// Makes the loaded game a two-player network game that the local side 0 hosts, and opens the
// host's waiting pane listening on a port the system chooses.
void HostNetworkGameOnAnyPort(Game& game);
