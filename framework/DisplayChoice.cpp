#include "framework/DisplayChoice.h"

#include <cstring>

Direct3DDevice::Direct3DDevice()
{
    modes.Initialize();
}

DisplayDevice::DisplayDevice()
{
    devices.Initialize();
}

bool IsDisplayModeUsable(int32_t bitsPerPixel, int32_t width, int32_t height, int32_t screenWidth,
                         int32_t screenHeight, bool softwareDevice)
{
    if (bitsPerPixel != 16 || width < kMinimumModeWidth || height < kMinimumModeHeight ||
        width > screenWidth || height > screenHeight)
        return false;
    if (static_cast<float>(width) / static_cast<float>(height) > 1.35f)
        return false;
    return !softwareDevice || (width == kMinimumModeWidth && height == kMinimumModeHeight);
}

int CompareDisplayChoices(const DisplayChoice& a, const DisplayChoice& b)
{
    // Each rule: the choice with the property comes first.
    auto first = [](bool aHas, bool bHas) { return aHas == bHas ? 0 : (aHas ? -1 : 1); };
    if (int c = first(a.device->hardware != 0, b.device->hardware != 0))
        return c;
    if (int c = first(a.display->nonDisplay != 0, b.display->nonDisplay != 0))
        return c;
    if (int c = first(a.display->has3D != 0, b.display->has3D != 0))
        return c;
    if (int c = first(a.mode->width > 640, b.mode->width > 640))
        return c;
    if (a.display->videoMemoryKb != b.display->videoMemoryKb)
        return a.display->videoMemoryKb > b.display->videoMemoryKb ? -1 : 1;
    if (a.mode->width != b.mode->width)
        return a.mode->width > b.mode->width ? -1 : 1;
    if (a.mode->height != b.mode->height)
        return a.mode->height > b.mode->height ? -1 : 1;
    if (int c = first(a.mode->refreshRate == 0, b.mode->refreshRate == 0))
        return c;
    if (a.mode->refreshRate != b.mode->refreshRate)
        return a.mode->refreshRate > b.mode->refreshRate ? -1 : 1;
    return 0;
}

void BuildDisplayChoices(const ObjectList& displays, ObjectList& choices)
{
    for (int d = 0; d < displays.Count(); ++d) {
        auto* display = static_cast<DisplayDevice*>(displays.GetAt(d));
        for (int k = 0; k < display->devices.Count(); ++k) {
            auto* device = static_cast<Direct3DDevice*>(display->devices.GetAt(k));
            for (int m = 0; m < device->modes.Count(); ++m) {
                auto* choice = new DisplayChoice;
                choice->display = display;
                choice->device = device;
                choice->mode = static_cast<DisplayMode*>(device->modes.GetAt(m));
                choices.Append(choice);
            }
        }
    }
    choices.Sort(
        [](RootObject* a, RootObject* b, void*) {
            return CompareDisplayChoices(*static_cast<DisplayChoice*>(a), *static_cast<DisplayChoice*>(b));
        },
        nullptr);
}

namespace DisplayRecord {

int32_t GetInt(const uint8_t* record, int offset)
{
    const uint32_t v = uint32_t(record[offset]) | uint32_t(record[offset + 1]) << 8 |
                       uint32_t(record[offset + 2]) << 16 | uint32_t(record[offset + 3]) << 24;
    return static_cast<int32_t>(v);
}

void SetInt(uint8_t* record, int offset, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace DisplayRecord

bool DisplayChoiceMatchesRecord(const DisplayChoice& choice, const uint8_t* record)
{
    using namespace DisplayRecord;
    if (choice.mode->width != GetInt(record, kWidth) || choice.mode->height != GetInt(record, kHeight) ||
        choice.mode->refreshRate != GetInt(record, kRefreshRate))
        return false;
    auto same = [record](uint8_t noGuid, const uint8_t* guid, int flagOffset, int guidOffset) {
        if (noGuid || record[flagOffset])
            return noGuid != 0 && record[flagOffset] != 0;
        return std::memcmp(guid, record + guidOffset, 16) == 0;
    };
    return same(choice.display->noGuid, choice.display->guid, kDisplayNoGuid, kDisplayGuid) &&
           same(choice.device->noGuid, choice.device->guid, kDeviceNoGuid, kDeviceGuid);
}

void StoreDisplayChoice(const DisplayChoice& choice, uint8_t* record)
{
    using namespace DisplayRecord;
    record[kDisplayNoGuid] = choice.display->noGuid;
    std::memcpy(record + kDisplayGuid, choice.display->guid, 16);
    record[kDeviceNoGuid] = choice.device->noGuid;
    std::memcpy(record + kDeviceGuid, choice.device->guid, 16);
    SetInt(record, kWidth, choice.mode->width);
    SetInt(record, kHeight, choice.mode->height);
    SetInt(record, kRefreshRate, choice.mode->refreshRate);
    record[kSoftwareCursor] = choice.display->nonDisplay;
}
