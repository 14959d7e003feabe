#pragma once
#include <cstdint>
#include <vector>

#include "units/SideTypes.h"

class Battle;
class FileStream;

// The computer player's plans as a saved game carries them: per side, when that side has a plan,
// its groups with their kinds and the units they name as stored unit ids. The plans come before
// the Battle in the stream, so the ids are resolved only once the Battle's units are read.
struct ComputerPlayerState {
    struct Group {
        int32_t kind = 0;
        std::vector<int32_t> unitIds;
    };
    // Per side number, as the Battle keeps its plans.
    PerSideNumber<bool> present;
    PerSideNumber<std::vector<Group>> groups;
};

// Whether the Battle holds a plan for either side.
bool HasComputerPlayerState(const Battle& battle);
// Both sides' plans: per side a present byte, then the list (owns flag, group count, groups).
void WriteComputerPlayerState(const Battle& battle, FileStream& stream);
// Reads what WriteComputerPlayerState wrote into state. Counts are bounded by the bytes left;
// false, with the stream's error set, on a count the stream cannot hold or a short stream.
bool ReadComputerPlayerState(FileStream& stream, ComputerPlayerState& state);
