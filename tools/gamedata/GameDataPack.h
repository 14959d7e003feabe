#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/GameDataSource.h"

// The stored form of the data: the chunk stream compressed as a whole file and padded with zeros
// to whole 4-byte groups. It is scrambled afterwards, by the program's own scrambler.
std::vector<uint8_t> PackGameData(const GameDataSet& set);

// The C++ text that defines the stored block for the program.
std::string WriteGameDataBlockSource(const std::vector<uint8_t>& stored);
