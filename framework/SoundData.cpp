/*
 * Reads a sound's wave file into memory. The path is the folder, empty when null, joined directly
 * to the file's name.
 */
#include "framework/SoundData.h"

#include <string>

#include "framework/PString.h"
#include "framework/WaveFile.h"

bool SoundData::Load(const char* programFolder)
{
    PString255 name;
    WaveFileName(name, number_);
    std::string path = programFolder ? programFolder : "";
    path += name.CString();
    // Cached sounds play on the mono channels.
    return ReadWaveFile(path.c_str(), 1, byteCount_, samples_) == kWaveOk;
}
