/*
 * Fills, checks, loads and saves the player's option bytes. One table gives the limits and default
 * of each ranged byte, and setting defaults, looking up a range and checking a record all walk it,
 * so a new row reaches all three. Reading a file does not check ranges; a caller that wants them
 * enforced runs CheckOptionRanges on the record afterwards.
 */
#include "shell/GameOptions.h"

#include <cstring>

#include "framework/FileStream.h"

namespace {

// The values of the parameter block, which the game saves but does not read.
constexpr int8_t kParameterDefaults[30] = {12, 5, 5, 5, 5, 0, 0, 3, 3, 0, 0,  0, 0, 0, 0,
                                           0,  0, 7, 2, 1, 9, 0, 4, 8, 4, 30, 0, 5, 4, 5};

// Both limits are inclusive. The fallback must lie between them, because it is stored without a
// further test.
struct RangedOption {
    int16_t offset;
    int8_t lowest;
    int8_t highest;
    int8_t fallback;
};

constexpr RangedOption kRangedOptions[] = {
    {kOptionSound, 0, 2, 2},
    {ShowBasesOption, 0, 1, 0},
    {kOptionTreeDisplay, 0, 4, 2},
    {kOptionThirdSquadMember, 0, 1, 1},
    {UnitScaleOption, 0, 4, 2},
    {kOptionHideRoofs, 0, 1, 0},
    {ShowAllPathsTargetsOption, 0, 3, 0},
    {kOptionCameraShake, 0, 2, 2},
    {kOptionHorizon, 0, 4, 0},
    {kOptionFogOfWar, 0, 3, 2},
    {kOptionComputerSetup, 0, 1, 0},
    {kOptionWeatherGraphics, 0, 3, 2},
    {WarningLabelsOption, 0, 1, 0},
    {DetailedArmorHitTextOption, 0, 1, 1},
    {kOptionSmokeGraphics, 0, 2, 2},
    {kOptionLandmarks, 0, 1, 1},
    {kOptionBuildingTransparency, 0, 1, 1},
    {kOptionGamma, 0, 4, 1},
    {kOptionViewPointRotates, 0, 1, 0},
    {kOptionTerrainElements, 0, 4, 2},
    {kOptionBuildingShadows, 0, 1, 0},
    {CoveredArcsOption, 0, 2, 1},
    {kOptionEscapeMinimises, 0, 1, 0},
};

} // namespace

void SetDefaultOptions(int8_t* record)
{
    // Clearing comes first, so a byte with no row in the table and no later assignment defaults to
    // 0.
    std::memset(record, 0, kOptionsRecordSize);
    for (const RangedOption& option : kRangedOptions)
        record[option.offset] = option.fallback;
    // A kept byte whose only known value is 1.
    record[19] = 1;
    std::memcpy(record + kOptionParameterBlock, kParameterDefaults, sizeof kParameterDefaults);
}

bool OptionRange(int offset, int8_t& lowest, int8_t& highest)
{
    // When no row matches, lowest and highest keep whatever the caller had in them.
    for (const RangedOption& option : kRangedOptions) {
        if (option.offset == offset) {
            lowest = option.lowest;
            highest = option.highest;
            return true;
        }
    }
    return false;
}

void CheckOptionRanges(int8_t* record)
{
    // A bad value is replaced, not clamped: with the sound row's 0 to 2 and fallback 2, a stored
    // -1 becomes 2, not 0.
    for (const RangedOption& option : kRangedOptions) {
        int8_t& value = record[option.offset];
        if (value < option.lowest || value > option.highest)
            value = option.fallback;
    }
}

void ResetViewBytes(int8_t* block)
{
    block[kViewCameraAngle] = 0;
    block[ZoomOption] = 1;
    block[kViewVictoryFlags] = 1;
    block[kViewExitZone] = 1;
    block[ShowVehiclesOption] = 1;
    block[HidePlayAidsOption] = 0;
}

bool ReadPreferences(FileStream& stream, uint8_t* displaySettings, int8_t* record)
{
    // The format has no room for a length check of its own, so a short file is refused whole
    // rather than half read.
    if (stream.GetSize() < static_cast<uint32_t>(kPreferencesFileSize))
        return false;
    if (stream.ReadUInt8() != 0)
        return false;
    // Both parts land in local buffers first, so a failure in the second read cannot leave the
    // caller with new display settings beside old options.
    uint8_t display[kDisplaySettingsSize];
    int8_t options[kOptionsRecordSize];
    stream.ReadBytes(display, kDisplaySettingsSize);
    stream.ReadBytes(options, kOptionsRecordSize);
    if (stream.HasError())
        return false;
    std::memcpy(displaySettings, display, kDisplaySettingsSize);
    std::memcpy(record, options, kOptionsRecordSize);
    return true;
}

bool WritePreferences(FileStream& stream, const uint8_t* displaySettings, const int8_t* record)
{
    // The order must match ReadPreferences, which finds each part by position alone.
    stream.WriteUInt8(0);
    stream.WriteBytes(displaySettings, kDisplaySettingsSize);
    stream.WriteBytes(record, kOptionsRecordSize);
    return !stream.HasError();
}
