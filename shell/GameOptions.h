#pragma once
#include <cstdint>

#include "battle/OptionBytes.h"
#include "framework/ApplicationClient.h"

class FileStream;

// The player's settings: a 1,083-byte record that the preferences file keeps, followed in memory
// by six view bytes that every start resets. Other subsystems read the bytes by position.
constexpr int kOptionsRecordSize = 1083;
constexpr int kOptionsBlockSize = kOptionsRecordSize + 6;
// Version byte, display-settings record, options record.
constexpr int kPreferencesFileSize = 1 + kDisplaySettingsSize + kOptionsRecordSize;

// The defaults of the whole record (offsets 0 to 1082).
void SetDefaultOptions(int8_t* record);
// A byte that has a range and lies outside it takes its default. Bytes kept without a meaning,
// the address octets among them, stay as they are. A file is otherwise taken as it stands, but
// the screens, the sound and the renderer look values up by these bytes, so a damaged or edited
// file must not hand them a value past the end of what they know. The game's own keys and screens
// keep every one of these bytes inside its range, so a file the game wrote reads back unchanged.
void CheckOptionRanges(int8_t* record);
// Whether the byte at offset has a range, and which.
bool OptionRange(int offset, int8_t& lowest, int8_t& highest);
// The values every start begins with: camera angle 0, zoom 1, flags shown, play aids not hidden.
void ResetViewBytes(int8_t* block);

// Reads a preferences file: false, with nothing changed, when it is shorter than the format, its
// version byte is not 0, or a read fails. On success both records hold the file's bytes exactly.
bool ReadPreferences(FileStream& stream, uint8_t* displaySettings, int8_t* record);
// Writes the version byte 0, the display-settings record and the options record.
bool WritePreferences(FileStream& stream, const uint8_t* displaySettings, const int8_t* record);
