#pragma once
#include <cstdint>

#include "framework/ApplicationClient.h"

class FileStream;

// The player's settings: a 1,083-byte record that the preferences file keeps, followed in memory
// by six view bytes that every start resets. Other subsystems read the bytes by position.
constexpr int kOptionsRecordSize = 1083;
constexpr int kOptionsBlockSize = kOptionsRecordSize + 6;
// Version byte, display-settings record, options record.
constexpr int kPreferencesFileSize = 1 + kDisplaySettingsSize + kOptionsRecordSize;

enum OptionByte : int {
    kOptionSound = 0,
    ShowBasesOption = 1,
    kOptionTreeDisplay = 2,
    kOptionThirdSquadMember = 3,
    UnitScaleOption = 4,
    kOptionHideRoofs = 5,
    kOptionClearedOnLoad = 6,
    ShowAllPathsTargetsOption = 7,
    kOptionCameraShake = 8,
    kOptionHorizon = 9,
    kOptionFogOfWar = 10,
    kOptionComputerSetup = 11,
    kOptionWeatherGraphics = 12,
    WarningLabelsOption = 13,
    DetailedArmorHitTextOption = 14,
    kOptionSmokeGraphics = 15,
    kOptionLandmarks = 16,
    kOptionBuildingTransparency = 17,
    kOptionGamma = 18,
    kOptionViewPointRotates = 20,
    kOptionLastAddress = 21, // four octets, 21 to 24
    kOptionTerrainElements = 25,
    kOptionParameterBlock = 26, // 30 bytes, 26 to 55
    kOptionBuildingShadows = 78,
    CoveredArcsOption = 81,
    kOptionEscapeMinimises = 82,
    // The view bytes, never saved.
    kViewCameraAngle = 1083,
    ZoomOption = 1084,
    kViewVictoryFlags = 1085,
    kViewExitZone = 1086,
    ShowVehiclesOption = 1087,
    HidePlayAidsOption = 1088,
};

// The defaults of the whole record (offsets 0 to 1082).
void SetDefaultOptions(int8_t* record);
// A byte that has a range and lies outside it takes its default. Bytes kept without a meaning,
// the address octets among them, stay as they are.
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
