#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The index of the game's generated content: every picture and sound with what its users expect
// of it. The generator checks each recipe against it; the tests check each built file.

// Which way copies of a picture must join without a seam.
enum class Tiling : uint8_t { None, Across, Down, Both };

struct IndexedPicture {
    uint32_t number = 0;
    int width = 0;
    int height = 0;
    std::string kind; // plain, texture (magenta is see-through) or blackkey (black is see-through)
    int frames = 1;
    Tiling tiling = Tiling::None;
    std::string purpose;
};

struct IndexedSound {
    uint32_t number = 0;
    int channels = 1;
    double minMs = 0, maxMs = 0; // equal when the length is fixed
    bool loop = false;
    std::string purpose;
};

struct ContentIndex {
    std::vector<IndexedPicture> pictures;
    std::vector<IndexedSound> sounds;

    const IndexedPicture* FindPicture(uint32_t number) const;
    const IndexedSound* FindSound(uint32_t number) const;
};

// Reads the index; false with a message naming the line on anything malformed or repeated.
bool ReadContentIndex(const std::string& path, ContentIndex& out, std::string& error);

// Relative paths of the built files inside the program folder.
std::string PicturePath(uint32_t number);
std::string SoundPath(uint32_t number);
