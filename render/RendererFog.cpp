#include "render/Renderer.h"

bool Renderer::SetFogEnabled(bool on)
{
    if (on == gFogEnabled)
        return gFogEnabled;
    gFogEnabled = on;
    if (tableFog) {
        if (platform::Device3D* device = Device())
            device->SetFog(on);
    }
    return !on;
}

void Renderer::SetFogColor(float c1, float c2, float c3)
{
    // Only the low 8 bits of each count: the values are not clamped.
    const auto byte = [](float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)) & 0xFF; };
    if (platform::Device3D* device = Device())
        device->SetFogColor(byte(c3) << 16 | byte(c2) << 8 | byte(c1));
}

void Renderer::SetFogRange(float start, float end, float)
{
    if (platform::Device3D* device = Device())
        device->SetFogRange(start, end);
}

bool Renderer::StepTextureLevel(uint32_t* outLevel)
{
    if (outLevel)
        *outLevel = textureLevel;
    const bool wasShort = textureShort;
    if (wasShort)
        ++textureLevel;
    textureShort = false;
    return wasShort;
}
