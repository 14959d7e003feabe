#pragma once
// A saved game's bytes as its reader sees them, for tests that compare two writings of a game.
#include <cstddef>
#include <string>
#include <vector>

#include "framework/FileStream.h"

using SavedBytes = std::vector<unsigned char>;

// The plain head, then the rest unpacked; empty when the file cannot be opened.
inline SavedBytes UnpackedSavedGame(const std::string& path)
{
    SavedBytes bytes;
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return bytes;
    while (in.GetRemaining() > 0 && !in.HasError())
        bytes.push_back(in.ReadUInt8());
    in.Close();
    return bytes;
}

// The first place where the two differ; the shorter one's size when one begins the other.
inline size_t FirstDifference(const SavedBytes& a, const SavedBytes& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
