#pragma once
#include <filesystem>
#include <vector>

#include "framework/PString.h"

// Where data lives. Read-only content (pictures, sounds, shipped scenarios) comes from the program
// folder; everything the game writes goes to the user's data folder, which may be the only
// writable one.

// The folder of the program's own read-only files, found on first use by ChooseProgramFolder from
// the executable's folder, unless set.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);

// Where the read-only content may lie, in the order it is looked for: beside the binary (a build
// folder, or a game unpacked into one folder) and in ../share/kestrin from it (an installed game).
std::vector<std::filesystem::path> ContentFolderCandidates(const std::filesystem::path& binaryFolder);

// The first candidate that holds the content (a "Demo Data" folder, in any case); empty when none
// does.
std::filesystem::path FindContentFolder(const std::filesystem::path& binaryFolder);

// The content folder for a binary in binaryFolder. When there is none, the player is told on the
// terminal which folders were looked in, and the binary's folder is answered so that the game can
// still start and name each missing file.
std::filesystem::path ChooseProgramFolder(const std::filesystem::path& binaryFolder);

// $XDG_DATA_HOME/kestrin, or ~/.local/share/kestrin, made on first use. SetUserDataFolder
// replaces it (tests, a second player on one machine); an empty path goes back to the default.
std::filesystem::path UserDataFolder();
void SetUserDataFolder(const std::filesystem::path& folder);

// The game's own folder for its temporary files, inside the user's data folder and made on first
// use; start-up empties it of what no running game holds. The system's temporary folder when it
// cannot be made.
std::filesystem::path TemporaryFilesFolder();

// Finds relative below base, each part of the path matched without regard to case (an exact
// match is preferred). False when some part has no match.
bool FindIgnoringCase(const std::filesystem::path& base, const std::filesystem::path& relative,
                      std::filesystem::path& found);

// Whether a file's extension is the first three characters of a four-character type code, without
// regard to case ("Battle.QVE" matches "qve0").
bool ExtensionMatchesType(const std::filesystem::path& file, const char* typeCode);

// The path as a PString; false (and the string emptied) when it does not fit.
bool PathToPString(const std::filesystem::path& path, PString& out);
