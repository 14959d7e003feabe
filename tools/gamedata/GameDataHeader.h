#pragma once
#include <string>

#include "tools/gamedata/GameDataSchema.h"

// The C++ text of the record structs: one struct per table with its fields at their offsets, size
// and offset checks, bounded accessors for arrays, and each record's default bytes.
std::string WriteGameDataHeader(const GameDataSchema& schema, const std::string& schemaName);
