#pragma once
#include <cstdint>

#include "framework/PString.h"
#include "framework/PointerList.h"
#include "framework/RootObject.h"

// What display set-up finds on the machine, best first after sorting: display devices, the 3-D
// devices each offers, and their display modes; a choice is one of each.

class DisplayMode : public RootObject {
  public:
    DisplayMode() = default;
    DisplayMode(int32_t w, int32_t h, int32_t rate) : width(w), height(h), refreshRate(rate) {}
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0; // Hz; 0 for the default
};

class Direct3DDevice : public RootObject {
  public:
    Direct3DDevice();
    uint8_t noGuid = 1;
    uint8_t guid[16] = {};
    PString31 name;
    PString63 description;
    uint8_t hardware = 1;
    ObjectList modes; // of DisplayMode
};

class DisplayDevice : public RootObject {
  public:
    DisplayDevice();
    uint8_t noGuid = 1; // the primary display
    uint8_t guid[16] = {};
    PString31 driverName;
    PString63 driverDescription;
    uint8_t nonDisplay = 0; // a 3-D-only device beside the display
    uint8_t has3D = 1;
    int32_t videoMemoryKb = 0;
    ObjectList devices; // of Direct3DDevice
};

// One combination to try; owns nothing.
class DisplayChoice : public RootObject {
  public:
    DisplayDevice* display = nullptr;
    Direct3DDevice* device = nullptr;
    DisplayMode* mode = nullptr;
};

// The smallest display the game's screens are laid out for; a smaller mode is never offered, since
// the main screen would only refuse it.
constexpr int32_t kMinimumModeWidth = 800;
constexpr int32_t kMinimumModeHeight = 600;

// Whether a mode may be offered: 16 bits per pixel, at least 800 x 600, within the screen, no wider
// than 1.35 : 1, and only the smallest, 800 x 600, on a software 3-D device.
bool IsDisplayModeUsable(int32_t bitsPerPixel, int32_t width, int32_t height, int32_t screenWidth,
                         int32_t screenHeight, bool softwareDevice);

// Best first: hardware 3-D device; non-display device; device with 3-D; width above 640; more video
// memory; greater width, then height; default refresh rate, then the higher rate. Negative when a
// comes first.
int CompareDisplayChoices(const DisplayChoice& a, const DisplayChoice& b);

// One choice for every display device, 3-D device and mode, sorted best first.
void BuildDisplayChoices(const ObjectList& displays, ObjectList& choices);

// The 64-byte display-settings record: raw bytes, numbers little-endian.
namespace DisplayRecord {
constexpr int k3DAccepted = 0;
constexpr int k2DAccepted = 1;
constexpr int kDisplayNoGuid = 2;
constexpr int kDisplayGuid = 4;
constexpr int kDeviceNoGuid = 20;
constexpr int kDeviceGuid = 24;
constexpr int kWidth = 40;
constexpr int kHeight = 44;
constexpr int kRefreshRate = 48;
constexpr int kSoftwareCursor = 52;
constexpr int k2DWidth = 56;
constexpr int k2DHeight = 60;

int32_t GetInt(const uint8_t* record, int offset);
void SetInt(uint8_t* record, int offset, int32_t value);
} // namespace DisplayRecord

// Whether the record names this choice: same size and refresh rate, and devices that match (both
// without an identifier, or equal identifiers).
bool DisplayChoiceMatchesRecord(const DisplayChoice& choice, const uint8_t* record);

// Writes the choice into bytes 2 to 52 of the record; the bytes in between that no one reads (3, 21
// to 23) keep what they hold.
void StoreDisplayChoice(const DisplayChoice& choice, uint8_t* record);
